// --check on databases the generator makes, which are sound by
// construction, and on what a rebuild makes of them: no problem is found,
// and a rebuilt database leaves nothing to note either.
#include <gtest/gtest.h>

#include "console/file_system.h"
#include "console/virtual_console.h"
#include "run/check_database.h"
#include "run/rebuild.h"
#include "support/binary_run.h"
#include "support/fixed_time.h"
#include "support/temp_dir.h"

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
  o.countyChoice = '1';
  o.stateChoice = '3';
  o.usaChoice = '5';
  o.countyLevelBirthDeath = o.countyLevelChristening = o.countyLevelBurial = '2';
  o.stateLevelBirthDeath = o.stateLevelChristening = o.stateLevelBurial = '3';
  return o;
}

TEST(CheckEndToEndTest, GeneratedDatabasesAreSoundBeforeAndAfterARebuild) {
  for (const std::string& options : kGeneratorOptions) {
    SCOPED_TRACE(options);
    TempDir scratch;
    const std::string dir = scratch.path() + "/db";
    BinaryResult made = RunBinary(PAF_GEN_BINARY, "", options + " '" + dir + "'");
    ASSERT_EQ(made.exit_status, 0) << made.output;
    const auto before = DirectoryFiles(dir);

    CheckResult found = CheckDatabase(PlatformFileSystem(), dir, CodePage::k437);
    EXPECT_EQ(found.status, 0) << found.report << found.error;
    // Only notes, if anything: no line stands before their heading.
    EXPECT_TRUE(found.report.empty() || found.report.rfind(kNotes, 0) == 0) << found.report;
    EXPECT_EQ(DirectoryFiles(dir), before);

    for (const RunOptions& run : {RunOptions(), EveryEdit()}) {
      VirtualConsole console;
      RebuildReport report;
      ASSERT_TRUE(RebuildDatabase(console, PlatformFileSystem(), dir + "/", run, nullptr,
                                  &report, &FixedTime)
                      .ok());
      CheckResult rebuilt = CheckDatabase(PlatformFileSystem(), dir, CodePage::k437);
      EXPECT_EQ(rebuilt.status, 0) << rebuilt.report;
      // The "USA" record set up for level four stays when no place takes
      // it; without it nothing is left to note.
      if (run.usaChoice == ' ') EXPECT_EQ(rebuilt.report, "");
    }
  }
}

}  // namespace
}  // namespace vortanelle
