#include <gtest/gtest.h>

#include "base/run_platform.h"

namespace vortanelle {
namespace {

// What the closing screen tells the user to type: a directory the shell
// would split or change is quoted, and a quote in it still reaches the
// program.
TEST(RunPlatformPosixTest, CommandQuotesWhatTheShellWouldChange) {
  const struct {
    const char* directory;
    const char* command;
  } kCases[] = {
      {"/home/me/paf/", "vortanelle --check /home/me/paf/"},
      {"paf-2.1_old/", "vortanelle --check paf-2.1_old/"},
      {"/home/me/my paf/", "vortanelle --check '/home/me/my paf/'"},
      {"/home/me/J\xC3\xBCrgen/", "vortanelle --check '/home/me/J\xC3\xBCrgen/'"},
      {"/home/me/Ann's $HOME/", "vortanelle --check '/home/me/Ann'\\''s $HOME/'"},
      {"/a/*?[x]/", "vortanelle --check '/a/*?[x]/'"},
      {"-d/", "vortanelle --check ./-d/"},
      {"-my paf/", "vortanelle --check './-my paf/'"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CommandFor("--check", c.directory), c.command);
  }
}

}  // namespace
}  // namespace vortanelle
