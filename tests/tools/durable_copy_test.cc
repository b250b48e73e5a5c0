// The benchmark's floor only measures something if it does the whole job:
// each file ends up with its own bytes under its own name, through a copy
// that is gone afterwards, and a failure is reported, not passed over.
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
  expected["OTHER"] = "left alone";
  EXPECT_EQ(DirectoryFiles(temp.path()), expected);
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
