// The one block reader: where its blocks are cut, which record numbers
// it hands over, and which record a short read is told at.
#include "files/record_blocks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "files/memory_file_system.h"

namespace vortanelle {
namespace {

struct Block {
  uint64_t first;
  size_t size;
  bool operator==(const Block&) const = default;
};

struct BlocksCase {
  const char* what;
  uint64_t bytes;  // in the file
  uint64_t from, to;
  size_t recordSize;
  std::vector<Block> blocks;
  int64_t shortAt;  // the record a short read is told at; -1: none
};

TEST(RecordBlocksTest, CutsWholeBlocksOfRecordsAndNamesTheFirstRecordNotReadWhole) {
  constexpr uint64_t kBlock = kBlockRecords * 10;
  const BlocksCase cases[] = {
      {"an empty file", 0, 0, 0, 10, {}, -1},
      {"less than a block", 95, 0, 95, 10, {{0, 95}}, -1},
      {"a block and a part",
       kBlock + 30,
       0,
       kBlock + 30,
       10,
       {{0, kBlock}, {kBlockRecords, 30}},
       -1},
      {"from a later record", 200, 50, 200, 10, {{5, 150}}, -1},
      {"a file shorter than asked, in its first block", 95, 0, 200, 10, {}, 9},
      {"a file shorter than asked, in its second block",
       kBlock + 35,
       0,
       kBlock + 100,
       10,
       {{0, kBlock}},
       kBlockRecords + 3},
  };
  for (const BlocksCase& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    fs.SetFile("/d/F", std::string(c.bytes, 'x'));
    std::unique_ptr<File> file;
    ASSERT_TRUE(fs.Open("/d/F", OpenMode::kRead, &file).ok());
    std::vector<Block> seen;
    std::string block;
    const Status status = ReadRecordBlocks(*file, "/d/F", c.from, c.to, c.recordSize, block,
                                           [&](std::string& bytes, uint64_t first) {
                                             seen.push_back({first, bytes.size()});
                                             return Status::Ok();
                                           });
    EXPECT_EQ(seen, c.blocks);
    if (c.shortAt < 0) {
      EXPECT_TRUE(status.ok()) << status.Describe();
    } else {
      EXPECT_EQ(status.code(), kShortRead);
      EXPECT_EQ(status.record(), c.shortAt);
    }
  }
}

TEST(RecordBlocksTest, StopsAtTheFirstBlockItsReaderRefuses) {
  MemoryFileSystem fs;
  fs.SetFile("/d/F", std::string(kBlockRecords * 3, 'x'));
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs.Open("/d/F", OpenMode::kRead, &file).ok());
  int blocks = 0;
  std::string block;
  const Status status = ReadRecordBlocks(
      *file, "/d/F", 0, kBlockRecords * 3, 1, block, [&](std::string&, uint64_t first) {
        ++blocks;
        return first == kBlockRecords ? Status::Error(kSelfCheck, "/d/F") : Status::Ok();
      });
  EXPECT_EQ(status.code(), kSelfCheck);
  EXPECT_EQ(blocks, 2);
}

}  // namespace
}  // namespace vortanelle
