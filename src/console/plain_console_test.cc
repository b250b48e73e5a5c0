#include "console/plain_console.h"

#include <gtest/gtest.h>

#include <string>

namespace vortanelle {
namespace {

// The console behind the plain one: takes lines, gives scripted input,
// and fails the test if asked to place anything.
class LineSink : public Console {
 public:
  LineSink(std::string* out, std::string keys) : out_(out), keys_(std::move(keys)) {}
  Status Clear() override { return Unexpected("Clear"); }
  Status MoveTo(int, int) override { return Unexpected("MoveTo"); }
  Status Write(std::string_view text) override {
    *out_ += text;
    return Status::Ok();
  }
  Status EndLine() override {
    *out_ += '\n';
    return Status::Ok();
  }
  // Echoes the line as the terminal console does for piped input.
  Status ReadLine(std::string* line) override {
    *out_ += "[line]\n";
    *line = "typed";
    return Status::Ok();
  }
  Status ReadKey(int* key) override {
    *out_ += "[key]";
    if (keys_.empty()) return Status::Error(kInputEnded, "standard input");
    *key = keys_[0];
    keys_.erase(0, 1);
    return Status::Ok();
  }
  Status Flush() override { return Status::Ok(); }

 private:
  Status Unexpected(const char* what) {
    ADD_FAILURE() << what << " reached the plain output";
    return Status::Ok();
  }
  std::string* out_;
  std::string keys_;
};

TEST(PlainConsoleTest, WritesRowsInRowOrderWithoutPlacing) {
  std::string out;
  {
    PlainConsole console(std::make_unique<LineSink>(&out, "k"));
    ASSERT_TRUE(console.Clear().ok());
    ASSERT_TRUE(WriteAt(console, 10, 7, "third").ok());
    ASSERT_TRUE(WriteAt(console, 5, 3, "second").ok());
    ASSERT_TRUE(WriteAt(console, 1, 2, "first").ok());
    ASSERT_TRUE(WriteAt(console, 3, 12, "prompt ").ok());
    int key = 0;
    ASSERT_TRUE(console.ReadKey(&key).ok());
    ASSERT_TRUE(console.Clear().ok());
    ASSERT_TRUE(WriteAt(console, 1, 4, "next screen ").ok());
    std::string line;
    ASSERT_TRUE(console.ReadLine(&line).ok());
    ASSERT_TRUE(WriteAt(console, 1, 6, "after the line").ok());
  }
  EXPECT_EQ(out,
            "first\n"
            "    second\n"
            "\n"
            "         third\n"
            "\n"
            "  prompt [key]\n"
            "\n"
            "next screen [line]\n"
            "\n"
            "after the line\n");
}

// A counter redrawn in place shows once, with its last number, when the
// rows below it are reached; the rows above it go out at once.
TEST(PlainConsoleTest, ACounterShowsOnlyItsLastNumber) {
  std::string out;
  PlainConsole console(std::make_unique<LineSink>(&out, ""));
  ASSERT_TRUE(console.Clear().ok());
  ASSERT_TRUE(WriteAt(console, 1, 2, "STANDBY").ok());
  ASSERT_TRUE(console.EndLine().ok());
  ASSERT_TRUE(WriteAt(console, 1, 5, "RIN # ").ok());
  ASSERT_TRUE(console.EndLine().ok());
  ASSERT_TRUE(console.Flush().ok());
  for (int number = 1; number <= 3; ++number) {
    ASSERT_TRUE(console.MoveTo(7, 5).ok());
    ASSERT_TRUE(WriteNumber(console, number, 0).ok());
    ASSERT_TRUE(console.EndLine().ok());
    ASSERT_TRUE(console.Flush().ok());
    EXPECT_EQ(out, "STANDBY\n") << "after " << number;
  }
  ASSERT_TRUE(WriteAt(console, 1, 9, "MRIN # ").ok());
  ASSERT_TRUE(console.EndLine().ok());
  ASSERT_TRUE(console.Flush().ok());
  EXPECT_EQ(out, "STANDBY\n\nRIN # 3\n");
}

// Lines past the last row scroll; none is lost on the way.
TEST(PlainConsoleTest, KeepsEveryLineOfAScrollingScreen) {
  std::string out, expected;
  {
    PlainConsole console(std::make_unique<LineSink>(&out, ""));
    for (int i = 1; i <= 60; ++i) {
      ASSERT_TRUE(console.Write("line " + std::to_string(i)).ok());
      ASSERT_TRUE(console.EndLine().ok());
      expected += "line " + std::to_string(i) + "\n";
    }
  }
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace vortanelle
