// The built program's batch form and dry run on real directories, with
// standard output and standard error apart, as a script or a pager meets
// them.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/binary_run.h"
#include "support/pty_session.h"
#include "support/run_choices.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

constexpr char kReportStart[] = "VORTANELLE: what this run would change\n";

// The lines of changes.txt that the clock decides, the time of the run and
// the name of its backup folder, made alike: two runs a second apart
// differ only there.
std::string WithoutTheTime(const std::string& text) {
  static const std::regex when("When: [^\n]*");
  static const std::regex folder("vortanelle-backup-[0-9]{8}-[0-9]{6}(-[0-9]+)?");
  return std::regex_replace(std::regex_replace(text, when, "When: -"), folder,
                            "vortanelle-backup-*");
}

std::string ChangesOfTheOnlyRun(const std::string& dir) {
  std::vector<std::string> folders = Subdirectories(dir);
  if (folders.size() != 1) return "";
  return ReadFileBytes(dir + "/" + folders[0] + "/changes.txt");
}

// Without a terminal on standard error there is no progress line: the
// summary alone, on standard output, with the full path of the folder.
TEST(BatchEndToEndTest, RebuildsAsTheDialogueDoesAndSaysWhereTheOldFilesAre) {
  TempDir dialogue, batch;
  WriteSmallDatabase(dialogue.path());
  WriteSmallDatabase(batch.path());
  BinaryResult typed = RunBinary(VORTANELLE_BINARY, KeysToMenu(dialogue.path()) + "5\n7\n\n");
  ASSERT_EQ(typed.exit_status, 0) << typed.output;
  SeparateStreams run = RunBinaryApart(VORTANELLE_BINARY, "", "--usa add " + batch.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(DirectoryFiles(batch.path()), DirectoryFiles(dialogue.path()));
  // The two directories differ only in their names.
  const std::string changes = WithoutTheTime(ChangesOfTheOnlyRun(batch.path()));
  EXPECT_EQ(std::regex_replace(changes, std::regex(batch.path()), dialogue.path()),
            WithoutTheTime(ChangesOfTheOnlyRun(dialogue.path())));
  ASSERT_EQ(Subdirectories(batch.path()).size(), 1u);
  const std::string folder = batch.path() + "/" + Subdirectories(batch.path())[0];
  EXPECT_NE(run.out.find("Old files kept in:     " + folder + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Record of changes:     " + folder + "/changes.txt\n"), std::string::npos)
      << run.out;
}

// `vortanelle --dry-run DIR | less`: standard output is the list alone,
// the summary is on standard error, and the directory is as it was.
TEST(BatchEndToEndTest, DryRunGivesTheListAloneAndChangesNothing) {
  TempDir db;
  WriteSmallDatabase(db.path());
  const Snapshot before = DirectoryFiles(db.path());
  SeparateStreams dry = RunBinaryApart(VORTANELLE_BINARY, "", "--dry-run --usa add " + db.path());
  ASSERT_EQ(dry.exit_status, 0) << dry.err;
  EXPECT_EQ(DirectoryFiles(db.path()), before);
  EXPECT_TRUE(Subdirectories(db.path()).empty());
  EXPECT_TRUE(dry.out.starts_with(kReportStart)) << dry.out;
  EXPECT_TRUE(dry.err.starts_with("Dry run: no file was changed.\n")) << dry.err;

  SeparateStreams real = RunBinaryApart(VORTANELLE_BINARY, "", "--usa add " + db.path());
  ASSERT_EQ(real.exit_status, 0) << real.err;
  EXPECT_EQ(WithoutTheTime(dry.out), WithoutTheTime(AsPreview(ChangesOfTheOnlyRun(db.path()))));
}

// The dialogue's dry run with its output in a pipe: the dialogue's plain
// lines come first, whole, and the list after them.
TEST(BatchEndToEndTest, DialogueDryRunPutsTheListAfterTheDialogue) {
  TempDir db;
  WriteSmallDatabase(db.path());
  const Snapshot before = DirectoryFiles(db.path());
  SeparateStreams dry =
      RunBinaryApart(VORTANELLE_BINARY, KeysToMenu(db.path()) + "7\n\n", "--dry-run");
  ASSERT_EQ(dry.exit_status, 0) << dry.err;
  EXPECT_EQ(DirectoryFiles(db.path()), before);
  EXPECT_TRUE(Subdirectories(db.path()).empty());
  const size_t prompt = dry.out.find("Press <ENTER> to exit to DOS");
  const size_t list = dry.out.find(kReportStart);
  ASSERT_NE(prompt, std::string::npos) << dry.out;
  ASSERT_NE(list, std::string::npos) << dry.out;
  EXPECT_LT(prompt, list);
  EXPECT_NE(dry.out.find("Dry run: no file was changed."), std::string::npos);
  EXPECT_NE(dry.out.find("The changes are listed in standard output."), std::string::npos);

  BinaryResult real = RunBinary(VORTANELLE_BINARY, KeysToMenu(db.path()) + "7\n\n");
  ASSERT_EQ(real.exit_status, 0) << real.output;
  EXPECT_EQ(WithoutTheTime(dry.out.substr(list)),
            WithoutTheTime(AsPreview(ChangesOfTheOnlyRun(db.path()))));
}

// On a terminal, standard error carries the progress line, rewritten in
// place and blanked before the summary.
TEST(BatchEndToEndTest, ShowsProgressOnATerminal) {
  TempDir db;
  WriteSmallDatabase(db.path());
  PtySession session(PtyOptions{{db.path()}});
  ASSERT_TRUE(session.started());
  EXPECT_EQ(session.Wait(), 0) << session.output();
  const std::string& out = session.output();
  const size_t individuals = out.find("\rRIN 1 of 1  100%");
  const size_t marriages = out.find("\rMRIN 1 of 1  100%");
  const size_t summary = out.find("Name records before:");
  ASSERT_NE(individuals, std::string::npos) << out;
  ASSERT_NE(marriages, std::string::npos) << out;
  EXPECT_LT(individuals, marriages);
  EXPECT_LT(marriages, summary);
  EXPECT_NE(out.find("\r" + std::string(17, ' ') + "\r", marriages), std::string::npos) << out;
}

TEST(BatchEndToEndTest, FailureIsOneLineOnStandardError) {
  TempDir empty;
  SeparateStreams run = RunBinaryApart(VORTANELLE_BINARY, "", "--county delete " + empty.path());
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "vortanelle: " + empty.path() +
                "/ holds none of the PAF files INDIV2.DAT, MARR2.DAT and NAME2.DAT. Give the "
                "directory that holds them, and start again. No file was changed.\n");
}

}  // namespace
}  // namespace vortanelle
