// The built program on a database that belongs to another user and is
// shared with a group, run as root (as with sudo) and as the owner
// (through setpriv), then undone by the same: every database file keeps
// its owner, group, mode, ACL and extended attributes, and what each probe
// user may do with it; the backup folder and the files VORTANELLE writes
// are no more open than the most private database file. A member of the
// group who is not the owner is stopped before the menu. Needs root, and
// setpriv (package util-linux) and setfacl (package acl).
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/directory_state.h"
#include "support/entry_rights_posix.h"
#include "support/run_choices.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

struct FileRights {
  StoredRights stored;
  std::string rights;
  bool operator==(const FileRights&) const = default;
};
using RightsByName = std::map<std::string, FileRights>;

void PrintTo(const FileRights& file, std::ostream* out) {
  *out << file.stored.uid << ":" << file.stored.gid << " " << std::oct << file.stored.mode
       << std::dec << " [" << file.rights << "]";
  for (const auto& [name, value] : file.stored.attributes)
    *out << " " << name << "(" << value.size() << ")";
}

// The text as a person reads it: every run of blanks and line ends one
// space, so that a message wrapped on the screen is found whole.
std::string Flowed(const std::string& text) {
  std::string flowed;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n' || c == '\r';
    if (!blank)
      flowed += c;
    else if (!flowed.empty() && flowed.back() != ' ')
      flowed += ' ';
  }
  return flowed;
}

// The database as its owner left it: each file with rights of its own.
const struct {
  const char* name;
  mode_t mode;
  const char* acl;        // for setfacl -m, or empty
  const char* attribute;  // a user attribute set to "kept", or empty
} kDatabaseFiles[] = {
    {"INDIV2.DAT", 0660, "u:4603:rw", ""},
    {"MARR2.DAT", 0660, "", "user.note"},
    {"NAME2.DAT", 0640, "", ""},  // the most private
    {"ALPHA.DAT", 0660, "", ""},
};
constexpr char kMostPrivate[] = "NAME2.DAT";

RightsByName RightsOfFiles(const std::string& dir) {
  RightsByName all;
  for (const auto& [name, bytes] : DirectoryFiles(dir)) {
    all[name] = {StoredRightsOf(dir + "/" + name), Rights(dir + "/" + name)};
  }
  return all;
}

// True when nobody may do with `path` more than with the most private
// file: read or enter it only where that file may be read, change it
// only where that file may be written.
::testing::AssertionResult NoMoreOpen(const std::string& path, const std::string& most_private) {
  const std::string rights = Rights(path), limit = Rights(most_private);
  for (size_t at = 0; at < rights.size(); at += 4) {
    bool reads = limit[at] == 'r', writes = limit[at + 1] == 'w';
    if ((rights[at] == 'r' && !reads) || (rights[at + 1] == 'w' && !writes) ||
        (rights[at + 2] == 'x' && !reads)) {
      return ::testing::AssertionFailure()
             << path << " allows " << rights << ", the most private file " << limit;
    }
  }
  return ::testing::AssertionSuccess();
}

class KeptRightsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as other users";
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "setpriv is not installed (package util-linux)";
    }
    ASSERT_EQ(::chmod(scratch_.path().c_str(), 0755), 0);
    BinaryResult made =
        GenerateDatabase("--individuals 300 --marriages 100 --names 300", original_);
    ASSERT_EQ(made.exit_status, 0) << made.output;
  }

  // A fresh copy of the database, owned by kOwner and shared with the
  // family, in a directory the family may write.
  bool MakeDatabase(const std::string& dir, std::string* why_not) {
    CopyDirectoryFiles(original_, dir);
    EXPECT_EQ(::chown(dir.c_str(), kOwner.uid, kFamily), 0);
    EXPECT_EQ(::chmod(dir.c_str(), 0775), 0);
    for (const auto& file : kDatabaseFiles) {
      const std::string path = dir + "/" + file.name;
      EXPECT_EQ(::chown(path.c_str(), kOwner.uid, kFamily), 0);
      EXPECT_EQ(::chmod(path.c_str(), file.mode), 0);
      if (*file.attribute) {
        EXPECT_EQ(::setxattr(path.c_str(), file.attribute, "kept", 4, 0), 0);
      }
      if (*file.acl && !SetAcl("-m", file.acl, path, why_not)) return false;
    }
    return true;
  }

  // The program run by `user`, or by root when there is none.
  BinaryResult RunBy(const TestUser* user, const std::string& input, const std::string& args = "") {
    if (!user) return RunBinary(VORTANELLE_BINARY, input, args);
    std::string groups;
    for (gid_t group : user->groups) groups += (groups.empty() ? "" : ",") + std::to_string(group);
    return RunBinary("setpriv", input,
                     "--reuid=" + std::to_string(user->uid) +
                         " --regid=" + std::to_string(user->gid) + " --groups=" + groups + " '" +
                         VORTANELLE_BINARY + "' " + args);
  }

  TempDir scratch_;
  const std::string original_ = scratch_.path() + "/original";
};

TEST_F(KeptRightsTest, ARunAndItsUndoKeepEveryonesRights) {
  const TestUser* const runners[] = {nullptr, &kOwner};
  int number = 0;
  for (const TestUser* runner : runners) {
    SCOPED_TRACE(runner ? "run by the owner" : "run by root");
    const std::string work = scratch_.path() + "/work" + std::to_string(number++);
    std::string why_not;
    if (!MakeDatabase(work, &why_not)) GTEST_SKIP() << why_not;
    const RightsByName before = RightsOfFiles(work);

    BinaryResult run = RunBy(runner, KeysToMenu(work) + "7\n\n");
    ASSERT_EQ(run.exit_status, 0) << run.output;
    RightsByName expected = before;
    expected.erase("ALPHA.DAT");  // PAF rebuilds it
    EXPECT_EQ(RightsOfFiles(work), expected);
    const std::vector<std::string> folders = Subdirectories(work);
    ASSERT_EQ(folders.size(), 1u);
    const std::string backup = work + "/" + folders[0];
    EXPECT_EQ(StoredRightsOf(backup).uid, kOwner.uid);
    EXPECT_EQ(StoredRightsOf(backup).gid, kFamily);
    EXPECT_TRUE(NoMoreOpen(backup, backup + "/" + kMostPrivate));
    // What each user may do in there is the folder's to say: only the
    // stored rights of the old files are theirs.
    for (const auto& [name, kept] : RightsOfFiles(backup)) {
      SCOPED_TRACE(name);
      if (before.count(name)) {
        EXPECT_EQ(kept.stored, before.at(name).stored);
      } else {
        EXPECT_TRUE(NoMoreOpen(backup + "/" + name, backup + "/" + kMostPrivate));
        EXPECT_EQ(kept.stored.uid, kOwner.uid);
      }
    }

    BinaryResult undo = RunBy(runner, "y", "--undo '" + work + "'");
    ASSERT_EQ(undo.exit_status, 0) << undo.output;
    EXPECT_EQ(RightsOfFiles(work), before);
  }
}

TEST_F(KeptRightsTest, AMemberWhoIsNotTheOwnerIsStoppedBeforeTheMenu) {
  const std::string work = scratch_.path() + "/work";
  std::string why_not;
  if (!MakeDatabase(work, &why_not)) GTEST_SKIP() << why_not;
  const DirectoryState before = ReadDirectoryState(work);
  BinaryResult run = RunBy(&kMember, KeysToMenu(work) + "7\n\n");
  EXPECT_NE(run.exit_status, 0);
  EXPECT_NE(Flowed(run.output)
                .find("INDIV2.DAT belongs to the user 4601; run VORTANELLE as 4601, or as "
                      "root, which keeps the owner."),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("Enter the number of your choice."), std::string::npos);
  EXPECT_EQ(ReadDirectoryState(work), before);
}

// The same member cannot undo the owner's run either: the copies it would
// make could not keep the owner, which the undo says before its question.
TEST_F(KeptRightsTest, AMemberWhoIsNotTheOwnerCannotUndoAndIsToldBeforeTheQuestion) {
  const std::string work = scratch_.path() + "/work";
  std::string why_not;
  if (!MakeDatabase(work, &why_not)) GTEST_SKIP() << why_not;
  BinaryResult run = RunBy(&kOwner, KeysToMenu(work) + "7\n\n");
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const DirectoryState before = ReadDirectoryState(work);
  BinaryResult undo = RunBy(&kMember, "y", "--undo '" + work + "'");
  EXPECT_EQ(undo.exit_status, EPERM) << undo.output;
  EXPECT_NE(Flowed(undo.output)
                .find("belongs to the user 4601; run VORTANELLE as 4601, or as "
                      "root, which keeps the owner. No file was changed."),
            std::string::npos)
      << undo.output;
  EXPECT_EQ(undo.output.find("Put these files back?"), std::string::npos) << undo.output;
  EXPECT_EQ(ReadDirectoryState(work), before);
}

}  // namespace
}  // namespace vortanelle
