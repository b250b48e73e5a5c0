// The built program under a limit on the size of the files it may write
// (ulimit -f, which sets RLIMIT_FSIZE), smaller than the new INDIV2.DAT:
// every form of the run, and an undo, stops with EFBIG (27), names the
// file and says that nothing was changed, and leaves no work file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/binary_run.h"
#include "support/directory_state.h"
#include "support/run_choices.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

// In blocks of 512 bytes: 51,200 bytes, far less than the INDIV2.DAT below.
constexpr int kLimitBlocks = 100;

BinaryResult RunWithFileSizeLimit(const std::string& input, const std::string& args) {
  return RunBinary("/bin/sh", input,
                   "-c 'ulimit -f " + std::to_string(kLimitBlocks) + " && exec \"$0\" \"$@\"' '" +
                       VORTANELLE_BINARY + "' " + args);
}

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

TEST(FileSizeLimitEndToEndTest, AWritePastTheLimitEndsTheRunWithNothingChanged) {
  TempDir scratch;
  const std::string dir = scratch.path() + "/db";
  const std::string report = scratch.path() + "/report.txt";
  BinaryResult made = GenerateDatabase("--individuals 3000 --marriages 1000 --names 3000", dir);
  ASSERT_EQ(made.exit_status, 0) << made.output;
  ASSERT_GT(ReadFileBytes(dir + "/INDIV2.DAT").size(), kLimitBlocks * 512u);
  const DirectoryState before = ReadDirectoryState(dir);
  const struct {
    const char* name;
    std::string input, args;
  } runs[] = {
      {"the dialogue", KeysToMenu(dir) + "7\n\n", ""},
      {"the batch form", "", "'" + dir + "'"},
      {"a dry run", "", "--dry-run --report '" + report + "' '" + dir + "'"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    BinaryResult limited = RunWithFileSizeLimit(run.input, run.args);
    EXPECT_EQ(limited.exit_status, 27) << limited.output;
    const std::string said = OneLine(limited.output);
    EXPECT_NE(said.find("Error 27 (File too large) in " + dir + "/INDIV2.TMP"), std::string::npos)
        << limited.output;
    EXPECT_NE(said.find("No file was changed."), std::string::npos) << limited.output;
    EXPECT_EQ(ReadDirectoryState(dir), before);
  }

  // The undo's copy of the kept INDIV2.DAT is past the limit too.
  BinaryResult run = RunBinary(VORTANELLE_BINARY, KeysToMenu(dir) + "7\n\n");
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const DirectoryState after_run = ReadDirectoryState(dir);
  BinaryResult undo = RunWithFileSizeLimit("y", "--undo '" + dir + "'");
  EXPECT_EQ(undo.exit_status, 27) << undo.output;
  const std::string said = OneLine(undo.output);
  EXPECT_NE(said.find("Error 27 (File too large) in " + dir + "/vortanelle-undo-INDIV2.DAT"),
            std::string::npos)
      << undo.output;
  EXPECT_NE(said.find("No file was changed."), std::string::npos) << undo.output;
  EXPECT_EQ(ReadDirectoryState(dir), after_run);
}

}  // namespace
}  // namespace vortanelle
