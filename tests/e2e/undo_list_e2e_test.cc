// The built program's list of backups: on standard output, read without a
// terminal, and exit status 1 where there is none.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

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

// The program under a limit of its address space (in KiB), as a machine
// with that much memory would hold it.
BinaryResult RunWithMemoryLimit(const std::string& args, const std::string& input = "") {
  return RunBinary("/bin/sh", input,
                   std::string("-c 'ulimit -v 4000000 && exec \"$0\" \"$@\"' '") +
                       VORTANELLE_BINARY + "' " + args);
}

// A changes.txt of 200 GB (sparse, so that it costs no disk) in one
// folder, and an empty folder newer than every run: the list still shows
// every folder, and a plain undo, stopped by the empty one, says how to
// reach the others, which an undo of a named folder then puts back.
TEST(UndoListEndToEndTest, AHugeChangesFileAndAnEmptyNewestFolderLeaveAWayForward) {
  TempDir scratch;
  const std::string dir = scratch.path() + "/db";
  BinaryResult made = GenerateDatabase("--sample", dir);
  ASSERT_EQ(made.exit_status, 0) << made.output;
  const auto before_run = DirectoryFiles(dir);
  BinaryResult run = RunBinary(VORTANELLE_BINARY, KeysToMenu(dir) + "7\n\n");
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::vector<std::string> folders = Subdirectories(dir);
  ASSERT_EQ(folders.size(), 1u);
  const std::string changes = dir + "/" + folders[0] + "/changes.txt";
  ASSERT_EQ(::truncate(changes.c_str(), off_t{200} << 30), 0);
  const std::string empty = "vortanelle-backup-99991231-235959";
  ASSERT_EQ(::mkdir((dir + "/" + empty).c_str(), 0700), 0);

  BinaryResult listed = RunWithMemoryLimit("--undo --list '" + dir + "'");
  EXPECT_EQ(listed.exit_status, 0) << listed.output;
  EXPECT_EQ(listed.output.rfind("Backup folders in " + dir + "/, newest first:\n" + empty + "\n" +
                                    "  9999-12-31 23:59:59: no changes.txt; it cannot be put "
                                    "back, as its manifest.txt is missing or damaged\n" +
                                    folders[0] + "\n",
                                0),
            0u)
      << listed.output;
  EXPECT_NE(listed.output.find(": name records 249 -> "), std::string::npos) << listed.output;

  BinaryResult plain = RunWithMemoryLimit("--undo '" + dir + "'", "y");
  EXPECT_EQ(plain.exit_status, 105) << plain.output;
  std::string said = plain.output;
  std::replace(said.begin(), said.end(), '\n', ' ');
  EXPECT_NE(said.find(empty + " has no manifest.txt"), std::string::npos) << plain.output;
  EXPECT_NE(said.find("The other backup folders are listed by  vortanelle --undo --list " + dir +
                      "/  and one of them is put back by  vortanelle --undo " + dir +
                      "/ FOLDER."),
            std::string::npos)
      << plain.output;
  EXPECT_EQ(plain.output.find("Put these files back?"), std::string::npos) << plain.output;

  BinaryResult named = RunWithMemoryLimit("--undo '" + dir + "' " + folders[0], "y");
  EXPECT_EQ(named.exit_status, 0) << named.output;
  auto after_undo = DirectoryFiles(dir);
  after_undo.erase("ALPHA.DAT");
  auto expected = before_run;
  expected.erase("ALPHA.DAT");
  EXPECT_EQ(after_undo, expected);
}

}  // namespace
}  // namespace vortanelle
