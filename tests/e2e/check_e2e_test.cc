// --check on databases the generator makes, which are sound by
// construction, and on what a rebuild makes of them: no problem is found,
// and a rebuilt database leaves nothing to note either.
#include <gtest/gtest.h>

#include <cstdio>

#include "console/virtual_console.h"
#include "files/file_system.h"
#include "rebuild/rebuild.h"
#include "run/check_database.h"
#include "support/binary_run.h"
#include "support/directory_state.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

namespace vortanelle {
namespace {

constexpr char kNotes[] = "Notes, not problems: what a rebuild would change\n";

const std::vector<std::string> kGeneratorOptions = {
    "--sample",
    "",
    "--seed 7 --individuals 3000 --marriages 900 --names 2500 --order sorted",
    "--seed 8 --places us",
    "--seed 9 --case lower --no-alpha",
    "--seed 10 --individuals 1 --marriages 0 --names 1",
    "--seed 11 --individuals 30000 --marriages 9000 --names 60000",
};

RunOptions EveryEdit() {
  RunOptions o;
  o.countyChoice = CountyChoice::kAddTerm;
  o.stateChoice = StateChoice::kNamesToCodes;
  o.usaChoice = UsaChoice::kPut;
  o.countyLevelBirthDeath = o.countyLevelChristening = o.countyLevelBurial = PlaceLevel::kTwo;
  o.stateLevelBirthDeath = o.stateLevelChristening = o.stateLevelBurial = PlaceLevel::kThree;
  return o;
}

TEST(CheckEndToEndTest, GeneratedDatabasesAreSoundBeforeAndAfterARebuild) {
  for (const std::string& options : kGeneratorOptions) {
    SCOPED_TRACE(options);
    TempDir scratch;
    const std::string dir = scratch.path() + "/db";
    BinaryResult made = GenerateDatabase(options, dir);
    ASSERT_EQ(made.exit_status, 0) << made.output;
    const auto before = DirectoryFiles(dir);

    CheckResult found = CheckDatabase(PlatformFileSystem(), dir, CodePage::k437);
    EXPECT_EQ(found.status, 0) << found.report << found.error;
    // Only notes, if anything, and the line of a sound database.
    const std::string sound = "No problem found in " + dir + "/: ";
    EXPECT_TRUE(found.report.rfind(sound, 0) == 0 || found.report.rfind(kNotes, 0) == 0)
        << found.report;
    EXPECT_NE(found.report.find(sound), std::string::npos) << found.report;
    EXPECT_EQ(DirectoryFiles(dir), before);

    for (const RunOptions& run : {RunOptions(), EveryEdit()}) {
      VirtualConsole console;
      TestClock clock;
      RebuildReport report;
      ASSERT_TRUE(
          RebuildDatabase(console, PlatformFileSystem(), dir + "/", run, clock, &report).ok());
      CheckResult rebuilt = CheckDatabase(PlatformFileSystem(), dir, CodePage::k437);
      EXPECT_EQ(rebuilt.status, 0) << rebuilt.report;
      // The "USA" record set up for level four stays when no place takes
      // it; without it nothing is left to note.
      if (run.usaChoice == UsaChoice::kNone) {
        EXPECT_EQ(rebuilt.report.rfind(sound, 0), 0u) << rebuilt.report;
        EXPECT_EQ(rebuilt.report.find('\n'), rebuilt.report.size() - 1) << rebuilt.report;
      }
    }
  }
}

// The built program: the report on standard output, why a check could not
// be made on standard error, and the exit status that tells them apart.
TEST(CheckEndToEndTest, TheProgramReportsAndExitsByWhatItFound) {
  TempDir scratch;
  const std::string dir = scratch.path() + "/db";
  BinaryResult made = GenerateDatabase("--sample", dir);
  ASSERT_EQ(made.exit_status, 0) << made.output;
  const std::string check = "--check '" + dir + "'";

  BinaryResult sound = RunBinary(VORTANELLE_BINARY, "", check + " 2>/dev/null");
  EXPECT_EQ(sound.exit_status, 0) << sound.output;
  EXPECT_EQ(sound.output.rfind(kNotes, 0), 0u) << sound.output;
  EXPECT_NE(sound.output.find("\n\nNo problem found in " + dir + "/: "), std::string::npos)
      << sound.output;

  std::string names = ReadFileBytes(dir + "/NAME2.DAT");
  names[1 * 21 + 19] = static_cast<char>(0xFF);  // the root's right link
  names[1 * 21 + 20] = static_cast<char>(0xFF);
  WriteFileBytes(dir + "/NAME2.DAT", names);
  const auto damaged = DirectoryFiles(dir);
  BinaryResult bad = RunBinary(VORTANELLE_BINARY, "", check + " 2>/dev/null");
  EXPECT_EQ(bad.exit_status, 1) << bad.output;
  EXPECT_NE(bad.output.find("NAME2.DAT record 1: the right link names record 65535, past the "
                            "end"),
            std::string::npos)
      << bad.output;
  EXPECT_NE(bad.output.find(" problems found. No file was changed.\n"), std::string::npos);
  EXPECT_EQ(DirectoryFiles(dir), damaged);

  std::remove((dir + "/MARR2.DAT").c_str());
  BinaryResult missing = RunBinary(VORTANELLE_BINARY, "", check + " 2>&1 >/dev/null");
  EXPECT_EQ(missing.exit_status, 2) << missing.output;
  EXPECT_EQ(missing.output, "vortanelle: Error 2 (No such file or directory) in " + dir +
                                "/MARR2.DAT. Nothing was checked or changed.\n");
}

}  // namespace
}  // namespace vortanelle
