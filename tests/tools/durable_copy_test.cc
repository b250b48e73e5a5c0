// The benchmark's floor only measures something if it does the whole job
// the program does: each file ends up with its own bytes under its own
// name, through a copy that is gone afterwards, the old file kept aside
// (never freed, as the program frees none), and a failure is reported,
// not passed over.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/binary_run.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

TEST(DurableCopyTest, ReplacesEachFileByItsOwnBytes) {
  TempDir temp;
  ASSERT_FALSE(temp.path().empty());
  // Empty, smaller than a block, and larger than one block of the copy.
  const std::map<std::string, std::string> kFiles = {
      {"EMPTY.DAT", ""},
      {"NAME2.DAT", std::string("a\0b", 3)},
      {"INDIV2.DAT", std::string(3 << 19, 'x') + "end"},
  };
  for (const auto& [name, bytes] : kFiles) WriteFileBytes(temp.path() + "/" + name, bytes);
  WriteFileBytes(temp.path() + "/OTHER", "left alone");

  BinaryResult run =
      RunBinary(DURABLE_COPY_BINARY, "", Quoted(temp.path()) + " EMPTY.DAT NAME2.DAT INDIV2.DAT");
  ASSERT_EQ(run.exit_status, 0) << run.output;
  std::map<std::string, std::string> expected = kFiles;
  for (const auto& [name, bytes] : kFiles) expected[name + ".old"] = bytes;
  expected["OTHER"] = "left alone";
  EXPECT_EQ(DirectoryFiles(temp.path()), expected);
}

// The old file is a file of its own, not the copy's blocks: a second copy
// into the same directory would have to free it, and refuses instead.
TEST(DurableCopyTest, KeepsTheOldFileAside) {
  TempDir temp;
  ASSERT_FALSE(temp.path().empty());
  WriteFileBytes(temp.path() + "/NAME2.DAT", "names");
  ASSERT_EQ(RunBinary(DURABLE_COPY_BINARY, "", Quoted(temp.path()) + " NAME2.DAT").exit_status, 0);
  WriteFileBytes(temp.path() + "/NAME2.DAT", "changed");
  const std::map<std::string, std::string> expected = {{"NAME2.DAT", "changed"},
                                                       {"NAME2.DAT.old", "names"}};
  EXPECT_EQ(DirectoryFiles(temp.path()), expected);
  BinaryResult again = RunBinary(DURABLE_COPY_BINARY, "", Quoted(temp.path()) + " NAME2.DAT");
  EXPECT_EQ(again.exit_status, 1);
  EXPECT_NE(again.output.find("NAME2.DAT.old"), std::string::npos) << again.output;
  std::map<std::string, std::string> left = DirectoryFiles(temp.path());
  left.erase("NAME2.DAT.copy");
  EXPECT_EQ(left, expected);
}

TEST(DurableCopyTest, NamesTheFileItCannotCopy) {
  TempDir temp;
  ASSERT_FALSE(temp.path().empty());
  BinaryResult run = RunBinary(DURABLE_COPY_BINARY, "", Quoted(temp.path()) + " MISSING.DAT");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find("MISSING.DAT"), std::string::npos) << run.output;
  EXPECT_TRUE(DirectoryFiles(temp.path()).empty());

  run = RunBinary(DURABLE_COPY_BINARY, "", Quoted(temp.path()));
  EXPECT_EQ(run.exit_status, 2);
}

}  // namespace
}  // namespace vortanelle
