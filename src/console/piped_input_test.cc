/*
 * Checks how input from a pipe is cut into single keys and into lines. Gather feeds blocks to one
 * LineGatherer until Take reports the line's end, then calls Finish; the last test calls both by
 * hand to use one gatherer twice. The echo is compared apart from the line, as it goes out before
 * Finish trims the line and can be one character longer.
 */
#include "console/piped_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vortanelle {
namespace {

TEST(ScanPipedKeyTest, GivesTheFirstByteUndecoded) {
  // The NUL case needs a std::string built with length 1, since a plain "\0" literal would convert
  // to an empty string.
  const struct {
    std::string bytes;
    int code;
    size_t length;
  } cases[] = {
      {"q", 'q', 1},
      {"\x10rest", 16, 1},
      {"\x1b[A", 27, 1},  // no escape sequence is taken apart
      {std::string(1, '\0'), 0, 1},
      {"\xff", 255, 1},  // a byte, never a negative char
      {"", kNoCharacterKey, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    ScannedKey key = ScanPipedKey(c.bytes);
    EXPECT_EQ(key.code, c.code);
    EXPECT_EQ(key.length, c.length);
  }
}

// Feeds the blocks one after another until the line ends.
struct Gathered {
  bool ended = false;
  std::string line;
  std::string echo;
  std::string left;  // input after the line
};

Gathered Gather(const std::vector<std::string>& blocks) {
  LineGatherer gatherer;
  Gathered result;
  for (const std::string& block : blocks) {
    // Take eats from the front of its input, so it gets a copy; what stays in it is the input
    // after the line.
    result.left = block;
    if (gatherer.Take(result.left, &result.echo)) {
      result.ended = true;
      break;
    }
  }
  result.line = gatherer.Finish();
  return result;
}

TEST(LineGathererTest, TakesOneLineFromBlocksAsTheyCome) {
  const std::string b255(255, 'b');
  // In the long case over blocks the first block keeps 200 bytes, leaving room for 256 - 200 = 56
  // of the second: 56 c's are echoed, and Finish cuts the line to 255 bytes, 55 of them c's.
  const struct {
    const char* name;
    std::vector<std::string> blocks;
    bool ended;
    std::string line, echo, left;
  } cases[] = {
      {"one block", {"D:\\PAF\nnext"}, true, "D:\\PAF", "D:\\PAF", "next"},
      {"an empty line", {"\n"}, true, "", "", ""},
      {"over three blocks", {"D:", "\\P", "AF\n7"}, true, "D:\\PAF", "D:\\PAF", "7"},
      {"CR LF ends a line", {"abc\r\n"}, true, "abc", "abc\r", ""},
      {"CR and LF in two blocks", {"abc\r", "\n"}, true, "abc", "abc\r", ""},
      {"a CR inside is kept", {"a\rb\n"}, true, "a\rb", "a\rb", ""},
      {"no line end yet", {"abc"}, false, "abc", "abc", ""},
      {"255 characters and CR LF", {b255 + "\r\n"}, true, b255, b255 + "\r", ""},
      // One character past the limit is held back to tell a CR that ends
      // the line from one that does not; nothing more is kept or echoed.
      {"a long line keeps 255", {std::string(300, 'b') + "\nx"}, true, b255, b255 + "b", "x"},
      {"a long line over blocks",
       {std::string(200, 'b'), std::string(200, 'c') + "\n"},
       true,
       std::string(200, 'b') + std::string(55, 'c'),
       std::string(200, 'b') + std::string(56, 'c'),
       ""},
      {"a CR just past the limit", {b255 + "\rtail\n"}, true, b255, b255 + "\r", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Gathered gathered = Gather(c.blocks);
    EXPECT_EQ(gathered.ended, c.ended);
    EXPECT_EQ(gathered.line, c.line);
    EXPECT_EQ(gathered.echo, c.echo);
    EXPECT_EQ(gathered.left, c.left);
  }
}

TEST(LineGathererTest, EchoIsOptionalAndTheGathererStartsAfresh) {
  LineGatherer gatherer;
  std::string input = "first\nsecond\n";
  ASSERT_TRUE(gatherer.Take(input, nullptr));
  EXPECT_EQ(gatherer.Finish(), "first");
  // The first Take left "second\n" in the input. Had Finish not emptied the gatherer, this line
  // would come out as "firstsecond".
  ASSERT_TRUE(gatherer.Take(input, nullptr));
  EXPECT_EQ(gatherer.Finish(), "second");
  EXPECT_EQ(input, "");
}

}  // namespace
}  // namespace vortanelle
