// The built program on a directory that another process holds the lock
// of (as root, a process of the user nobody, who may read the directory):
// every start that wants it exits 106 and names that process and its user,
// and says what to do.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "files/directory_lock_posix.h"
#include "support/as_user_posix.h"
#include "support/binary_run.h"
#include "support/directory_state.h"
#include "support/lock_holder_posix.h"
#include "support/run_choices.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

const TestUser kNobody{65534, 65534, {65534}};

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

TEST(LockHolderEndToEndTest, EveryStartNamesTheProcessThatHoldsTheLock) {
  TempDir scratch;
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
  const std::string dir = scratch.path() + "/db";
  BinaryResult made = GenerateDatabase("--sample", dir);
  ASSERT_EQ(made.exit_status, 0) << made.output;
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  const DirectoryState before = ReadDirectoryState(dir);
  // A shared lock on the directory, as any reader of it may take.
  Holder holder(LockDirectoryOf, dir, LockMode::kShared, ::geteuid() == 0 ? &kNobody : nullptr);
  ASSERT_TRUE(holder.holds());
  const std::string user = ::geteuid() == 0 ? "nobody" : "";
  const std::string named = "Its lock is held by process " + std::to_string(holder.pid()) +
                            (user.empty() ? "" : " of the user " + user) +
                            ": wait until that ends, or ask its user to end it, then start again.";
  const struct {
    const char* name;
    std::string input, args;
  } starts[] = {
      {"the dialogue", KeysToMenu(dir) + "7\n\n", ""},
      {"the batch form", "", "'" + dir + "'"},
      {"an undo", "y", "--undo '" + dir + "'"},
  };
  for (const auto& start : starts) {
    SCOPED_TRACE(start.name);
    BinaryResult run = RunBinary(VORTANELLE_BINARY, start.input, start.args);
    EXPECT_EQ(run.exit_status, 106) << run.output;
    const std::string said = OneLine(run.output);
    EXPECT_NE(said.find("VORTANELLE is already working on " + dir + "/."), std::string::npos)
        << run.output;
    EXPECT_NE(said.find(named), std::string::npos) << run.output;
    EXPECT_EQ(ReadDirectoryState(dir), before);
  }
}

}  // namespace
}  // namespace vortanelle
