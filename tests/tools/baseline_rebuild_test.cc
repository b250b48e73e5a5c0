// The benchmark's baseline only measures something if it does the
// program's job: run on copies of the same generated database, the two
// must leave the same three files, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <string>

#include "support/binary_run.h"
#include "support/run_choices.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

constexpr const char* kDatabaseFiles[] = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"};

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

void CopyDirectory(const std::string& from, const std::string& to) {
  ASSERT_EQ(std::system(("mkdir " + Quoted(to)).c_str()), 0);
  for (const auto& [name, bytes] : DirectoryFiles(from)) WriteFileBytes(to + "/" + name, bytes);
}

struct GeneratedCase {
  const char* label;
  const char* options;  // for paf-gen
};

// More names than live slots, so that unused names drop out and the slots
// are renumbered; names arriving in random and in sorted order; and the
// sample's real names, padded with blanks and varying in letter case.
constexpr GeneratedCase kGeneratedCases[] = {
    {"random", "--individuals 100 --marriages 40 --names 1500"},
    {"sorted", "--individuals 100 --marriages 40 --names 1500 --order sorted"},
    {"sample", "--sample"},
};

TEST(BaselineRebuildTest, LeavesTheFilesTheProgramLeaves) {
  for (const GeneratedCase& c : kGeneratedCases) {
    SCOPED_TRACE(c.label);
    TempDir temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string original = temp.path() + "/original";
    const std::string baseline = temp.path() + "/baseline";
    const std::string program = temp.path() + "/program";
    BinaryResult generated =
        RunBinary(PAF_GEN_BINARY, "", std::string(c.options) + " " + Quoted(original));
    ASSERT_EQ(generated.exit_status, 0) << generated.output;
    CopyDirectory(original, baseline);
    CopyDirectory(original, program);

    BinaryResult by_baseline = RunBinary(BASELINE_BINARY, "", Quoted(baseline));
    ASSERT_EQ(by_baseline.exit_status, 0) << by_baseline.output;
    BinaryResult by_program = RunBinary(VORTANELLE_BINARY, KeysToMenu(program + "/") + "7\n\n");
    ASSERT_EQ(by_program.exit_status, 0) << by_program.output;

    // NAME2.TMP put in place, ALPHA.DAT erased, nothing else left behind.
    std::map<std::string, std::string> left = DirectoryFiles(baseline);
    ASSERT_EQ(left.size(), std::size(kDatabaseFiles));
    for (const char* name : kDatabaseFiles) {
      SCOPED_TRACE(name);
      ASSERT_EQ(left.count(name), 1u);
      EXPECT_NE(left[name], ReadFileBytes(original + "/" + name));
      EXPECT_TRUE(left[name] == ReadFileBytes(program + "/" + name));
    }
  }
}

TEST(BaselineRebuildTest, FailsWithoutADatabase) {
  TempDir temp;
  ASSERT_FALSE(temp.path().empty());
  struct FailureCase {
    std::string args;
    int exit_status;
    std::string message;
  };
  const FailureCase cases[] = {
      {"", 2, "Usage: baseline-rebuild DIRECTORY"},
      {Quoted(temp.path()), 1, "cannot open " + temp.path() + "/NAME2.DAT"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.args);
    BinaryResult result = RunBinary(BASELINE_BINARY, "", c.args);
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
  }
  EXPECT_TRUE(DirectoryFiles(temp.path()).empty());
}

}  // namespace
}  // namespace vortanelle
