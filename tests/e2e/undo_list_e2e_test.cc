// The built program's list of backups: on standard output, read without a
// terminal, and exit status 1 where there is none.
#include <gtest/gtest.h>

#include "support/binary_run.h"
#include "support/directory_state.h"
#include "support/run_choices.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

// Asks for the backup list before and after a run on the sample database, and checks the exit
// status and text each time. The run in between creates the one folder that the second list must
// name, and the files are recorded after it, so the final comparison covers the listing alone.
TEST(UndoListEndToEndTest, ListsTheBackupsOfARunAndChangesNothing) {
  TempDir scratch;
  const std::string dir = scratch.path() + "/db";
  BinaryResult made = GenerateDatabase("--sample", dir);
  ASSERT_EQ(made.exit_status, 0) << made.output;
  // RunBinary returns both streams together, so standard error is dropped to leave what went to
  // standard output.
  const std::string list = "--undo --list '" + dir + "' 2>/dev/null";

  BinaryResult none = RunBinary(VORTANELLE_BINARY, "", list);
  EXPECT_EQ(none.exit_status, 1);
  EXPECT_EQ(none.output, "No backup of a VORTANELLE run was found in " + dir + "/.\n");

  BinaryResult run = RunBinary(VORTANELLE_BINARY, KeysToMenu(dir) + "7\n\n");
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const auto after_run = DirectoryFiles(dir);
  const std::vector<std::string> folders = Subdirectories(dir);
  ASSERT_EQ(folders.size(), 1u);

  BinaryResult listed = RunBinary(VORTANELLE_BINARY, "", list);
  EXPECT_EQ(listed.exit_status, 0);
  // rfind from position 0 equal to 0 means the output starts with this text.
  EXPECT_EQ(
      listed.output.rfind("Backup folders in " + dir + "/, newest first:\n" + folders[0] + "\n", 0),
      0u)
      << listed.output;
  EXPECT_NE(listed.output.find(": name records 249 -> "), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("To put one back:  vortanelle --undo " + dir + "/ FOLDER\n"),
            std::string::npos);
  EXPECT_EQ(DirectoryFiles(dir), after_run);
  EXPECT_EQ(Subdirectories(dir), folders);
}

}  // namespace
}  // namespace vortanelle
