// Renames that never replace, both ways they are made: whatever is at the
// new name stays as it was, and the file being moved stays where it was.
#include "files/rename_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace vortanelle {
namespace {

using Move = std::function<Status(int, const std::string&, int, const std::string&)>;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return in ? bytes.str() : "<missing>";
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(RenameNoReplaceTest, WhatIsAtTheNewNameStaysAndSoDoesTheFile) {
  const struct {
    const char* name;
    Move move;
  } moves[] = {
      {"renameat2",
       [](int from_at, const std::string& from, int to_at, const std::string& to) {
         return RenameNoReplaceAt(from_at, from, to_at, to, from, "folder/" + to);
       }},
      {"link and unlink",
       [](int from_at, const std::string& from, int to_at, const std::string& to) {
         return LinkThenUnlink(from_at, from, to_at, to, from, "folder/" + to);
       }},
  };
  const struct {
    const char* name;
    std::function<void(const std::string&)> put;  // empty: nothing is there
  } targets[] = {
      {"nothing", nullptr},
      {"a file", [](const std::string& path) { Write(path, "saved by PAF"); }},
      {"a link",
       [](const std::string& path) { ASSERT_EQ(::symlink("elsewhere", path.c_str()), 0); }},
      {"a directory", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }},
  };
  for (const auto& m : moves) {
    for (const auto& t : targets) {
      SCOPED_TRACE(std::string(m.name) + ", " + t.name);
      TempDir temp;
      ASSERT_FALSE(temp.path().empty());
      const std::string folder = temp.path() + "/folder";
      ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
      Write(temp.path() + "/NAME2.DAT", "old names");
      const int top = ::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      const int into = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(top, 0);
      ASSERT_GE(into, 0);
      if (t.put) t.put(folder + "/NAME2.DAT");
      Status status = m.move(top, "NAME2.DAT", into, "NAME2.DAT");
      struct stat there;
      const bool target_left = ::lstat((folder + "/NAME2.DAT").c_str(), &there) == 0;
      if (!t.put) {
        EXPECT_TRUE(status.ok()) << status.Describe();
        EXPECT_EQ(Read(folder + "/NAME2.DAT"), "old names");
        EXPECT_EQ(Read(temp.path() + "/NAME2.DAT"), "<missing>");
        EXPECT_EQ(there.st_nlink, 1u);
      } else {
        EXPECT_EQ(status.code(), EEXIST) << status.Describe();
        EXPECT_NE(status.file().find("folder/NAME2.DAT"), std::string::npos) << status.file();
        EXPECT_EQ(Read(temp.path() + "/NAME2.DAT"), "old names");
        ASSERT_TRUE(target_left);
        if (std::string(t.name) == "a file") {
          EXPECT_EQ(Read(folder + "/NAME2.DAT"), "saved by PAF");
        }
        if (std::string(t.name) == "a link") {
          EXPECT_TRUE(S_ISLNK(there.st_mode));
        }
        if (std::string(t.name) == "a directory") {
          EXPECT_TRUE(S_ISDIR(there.st_mode));
        }
      }
      ::close(top);
      ::close(into);
    }
  }
}

}  // namespace
}  // namespace vortanelle
