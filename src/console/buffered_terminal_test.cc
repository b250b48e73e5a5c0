// What the terminals of every platform share, on a terminal in memory: a
// script of typed bytes and changes of size, with what the program wrote
// replayed on a screen. The platforms differ only in how the keys and the
// size reach these rules.
#include "console/buffered_terminal.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "support/ansi_screen.h"

namespace vortanelle {
namespace {

// Bytes typed at once, or a change of the terminal's size.
struct Step {
  std::string typed;
  std::optional<TerminalSize> size;
};

Step Typed(std::string bytes) { return {std::move(bytes), std::nullopt}; }
Step Resize(int columns, int rows) { return {{}, TerminalSize{columns, rows}}; }

TerminalTraits TraitsFor(bool sized, bool edits_lines = true) {
  TerminalTraits traits;
  traits.sized = sized;
  traits.edits_lines = edits_lines;
  traits.line_end = "\r\n";
  return traits;
}

class FakeTerminal : public BufferedTerminal {
 public:
  FakeTerminal(const TerminalTraits& traits, TerminalSize size, std::vector<Step> steps)
      : BufferedTerminal(traits), size_(size), steps_(steps.begin(), steps.end()) {}

  // The screen as it stood at each wait for a key or a line.
  const std::vector<std::string>& screens_at_input() const { return screens_; }
  // A change of size while no input is awaited.
  void ChangeSize(TerminalSize size) {
    size_ = size;
    changed_ = true;
  }
  // The rows of the screen down to the last that holds anything.
  std::string screen() const {
    std::string rows = shown_.screen().ToString();
    rows.erase(rows.find_last_not_of('\n') + 1);
    return rows;
  }

 private:
  int WriteOut(std::string_view bytes) override {
    shown_.Feed(bytes);
    return 0;
  }
  Status ReadMore() override {
    screens_.push_back(screen());
    while (!steps_.empty() && steps_.front().size) TakeStep();
    if (steps_.empty()) return InputEnded();
    TakeStep();
    return Status::Ok();
  }
  Status EnterMode(InputMode) override { return Status::Ok(); }
  Status NextKey(ScannedKey* key, std::string* bytes) override {
    while (input_.empty()) {
      screens_.push_back(screen());
      if (steps_.empty()) return InputEnded();
      if (TakeStep()) {
        changed_ = true;
        return ResizedStatus();
      }
    }
    *key = ScanKey(input_, /*input_paused=*/true);
    bytes->assign(input_, 0, key->length);
    input_.erase(0, key->length);
    return Status::Ok();
  }
  TerminalSize TakeSize() override {
    changed_ = false;
    return size_;
  }
  bool SizeChanged() override { return changed_; }
  int WrapColumns() override { return size_.columns; }
  Status ReadTypedLine(std::string* line) override {
    VORTANELLE_RETURN_IF_ERROR(PrepareToRead(kLineMode));
    return GatherLine(/*echo_all=*/true, line);
  }

  // Returns true when the step changed the size.
  bool TakeStep() {
    Step step = std::move(steps_.front());
    steps_.pop_front();
    if (step.size) {
      size_ = *step.size;
      return true;
    }
    input_ += step.typed;
    return false;
  }

  TerminalSize size_;
  bool changed_ = false;
  std::deque<Step> steps_;
  AnsiScreen shown_;
  std::vector<std::string> screens_;
};

constexpr char kRequestAt60x20[] =
    "VORTANELLE needs a terminal of at least 80 columns and 24\n"
    "rows (this one is 60x20).\n"
    "Make it larger and press Enter, or press Q to quit.";

// A screen like the title: text on rows 5 and 14, the cursor after it.
void DrawTitle(Console& console) {
  ASSERT_TRUE(console.Clear().ok());
  ASSERT_TRUE(WriteAt(console, 36, 5, "VORTANELLE").ok());
  ASSERT_TRUE(WriteAt(console, 28, 14, "Press <ENTER> to continue").ok());
}

constexpr char kTitle[] =
    "\n\n\n\n                                   VORTANELLE\n\n\n\n\n\n\n\n\n"
    "                           Press <ENTER> to continue";

TEST(BufferedTerminalTest, AsksForTheSizeWhereAPersonCanAnswer) {
  struct Case {
    const char* name;
    bool sized;
    TerminalSize size;
    std::string typed;
    int code;    // of the read: 0 when a key was read
    bool asked;  // the request was shown
  };
  const Case cases[] = {
      {"80x25 is enough", true, {80, 25}, "x", 0, false},
      {"80x24 too", true, {80, 24}, "x", 0, false},
      {"a larger one too", true, {120, 40}, "x", 0, false},
      {"a size not told is taken as enough", true, {0, 0}, "x", 0, false},
      {"no terminal to answer at", false, {60, 20}, "x", 0, false},
      {"one column short, Q quits", true, {79, 24}, "q", kUserQuit, true},
      {"one row short, Q quits", true, {80, 23}, "Q", kUserQuit, true},
      {"other keys wait on", true, {60, 20}, "xy\x1b[Aq", kUserQuit, true},
      {"the input ends at the request", true, {60, 20}, "x", kInputEnded, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal(TraitsFor(c.sized), c.size, {Typed(c.typed)});
    DrawTitle(terminal);
    int key = 0;
    Status status = terminal.ReadKey(&key);
    EXPECT_EQ(status.code(), c.code);
    if (c.code == 0) {
      EXPECT_EQ(key, 'x');
    }
    const std::string& first = terminal.screens_at_input().front();
    EXPECT_EQ(first.find("needs a terminal of at least") != std::string::npos, c.asked) << first;
    EXPECT_EQ(first.find("VORTANELLE\n") != std::string::npos, !c.asked) << first;
  }
}

// The screens at each wait while the title waits for a key, which must
// be `key`.
std::vector<std::string> ScreensUntilKey(TerminalSize size, std::vector<Step> steps, int key) {
  FakeTerminal terminal(TraitsFor(true), size, std::move(steps));
  DrawTitle(terminal);
  int read = 0;
  Status status = terminal.ReadKey(&read);
  EXPECT_TRUE(status.ok()) << status.Describe();
  EXPECT_EQ(read, key);
  return terminal.screens_at_input();
}

TEST(BufferedTerminalTest, AsksAgainUntilLargeEnoughThenDrawsTheScreenAgain) {
  const std::vector<std::string> screens =
      ScreensUntilKey({60, 20}, {Typed("\r"), Resize(80, 25), Typed("x")}, 'x');
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_EQ(screens[0], kRequestAt60x20);
  EXPECT_EQ(screens[1], kRequestAt60x20) << "Enter at a small terminal asks again";
  EXPECT_EQ(screens[2], kTitle) << "no key is needed once it is large enough";
}

TEST(BufferedTerminalTest, ResizeDuringAWaitIsAnsweredAtOnce) {
  const std::vector<std::string> screens = ScreensUntilKey(
      {80, 25}, {Resize(100, 30), Resize(70, 24), Resize(100, 30), Typed("7")}, '7');
  ASSERT_EQ(screens.size(), 4u);
  EXPECT_EQ(screens[0], kTitle);
  EXPECT_EQ(screens[1], kTitle) << "a larger terminal is used as it is";
  EXPECT_NE(screens[2].find("70x24)."), std::string::npos) << screens[2];
  EXPECT_EQ(screens[3], kTitle);
}

// The prompt of the path, and what the line editor makes of the keys.
TEST(BufferedTerminalTest, EditsTheLineAndKeepsItOnTheScreen) {
  struct Case {
    const char* name;
    bool edits_lines;
    std::string typed;
    std::string line;
    std::string shown;  // on the prompt's row when editing
  };
  const Case cases[] = {
      {"edited", true,
       "  C:\\PXF\x1b[D\x7f"
       "A\x1b[F\x1b[15~  \r",
       "C:\\PAF", "Path:   C:\\PAF"},
      {"Home, Delete, Ctrl-U", true,
       "xx\x15"
       "D\x1b[H\x1b[3~C:\\db\r",
       "C:\\db", "Path: C:\\db"},
      {"typed lines are taken byte for byte", false, "  a\x1b[Db \r\n", "  a\x1b[Db ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal(TraitsFor(false, c.edits_lines), {80, 25}, {Typed(c.typed)});
    ASSERT_TRUE(terminal.Clear().ok());
    ASSERT_TRUE(WriteAt(terminal, 10, 5, "Path: ").ok());
    std::string line;
    ASSERT_TRUE(terminal.ReadLine(&line).ok());
    EXPECT_EQ(line, c.line);
    ASSERT_TRUE(terminal.Write("<").ok());
    ASSERT_TRUE(terminal.Flush().ok());
    if (c.edits_lines) {
      EXPECT_EQ(terminal.screen(), "\n\n\n\n         " + c.shown + "\n<");
    }
  }
}

// Made too small while a line is typed, the request comes at once; made
// large again, the prompt and the line so far come back and typing goes
// on where it was.
TEST(BufferedTerminalTest, ResizeDuringALineDrawsPromptAndLineAgain) {
  FakeTerminal terminal(TraitsFor(true), {80, 25},
                        {Typed("C:\\PA"), Resize(60, 20), Resize(80, 25), Typed("F\r")});
  ASSERT_TRUE(terminal.Clear().ok());
  ASSERT_TRUE(WriteAt(terminal, 10, 5, "Path: ").ok());
  std::string line;
  ASSERT_TRUE(terminal.ReadLine(&line).ok());
  EXPECT_EQ(line, "C:\\PAF");
  const std::vector<std::string>& screens = terminal.screens_at_input();
  ASSERT_EQ(screens.size(), 4u);
  EXPECT_EQ(screens[1], "\n\n\n\n         Path: C:\\PA");
  EXPECT_EQ(screens[2], kRequestAt60x20);
  EXPECT_EQ(screens[3], screens[1]);
  EXPECT_EQ(terminal.screen(), "\n\n\n\n         Path: C:\\PAF");
}

// During a pass nobody reads a key: the request comes at the next
// flush, the pass goes on behind it, and the screen as it now stands
// comes back once the terminal is large again.
TEST(BufferedTerminalTest, ResizeDuringAPassIsAnsweredWithoutAWait) {
  FakeTerminal terminal(TraitsFor(true), {80, 25}, {Typed("x")});
  auto show_record = [&terminal](std::string_view number) {
    EXPECT_TRUE(WriteAt(terminal, 47, 5, number).ok());
    EXPECT_TRUE(terminal.Flush().ok());
  };
  const std::string row = "\n\n\n\n                   Individual record  RIN #";
  ASSERT_TRUE(terminal.Clear().ok());
  ASSERT_TRUE(WriteAt(terminal, 20, 5, "Individual record  RIN #").ok());
  show_record("100");
  EXPECT_EQ(terminal.screen(), row + "   100");
  terminal.ChangeSize({60, 20});
  show_record("200");
  EXPECT_EQ(terminal.screen(), kRequestAt60x20);
  show_record("300");
  EXPECT_EQ(terminal.screen(), kRequestAt60x20) << "the count is not drawn over the request";
  terminal.ChangeSize({70, 24});
  show_record("400");
  EXPECT_NE(terminal.screen().find("70x24)."), std::string::npos) << terminal.screen();
  terminal.ChangeSize({100, 30});
  show_record("500");
  EXPECT_EQ(terminal.screen(), row + "   500");
  // Too small again, and large again only when the next key is read.
  terminal.ChangeSize({60, 20});
  show_record("600");
  EXPECT_EQ(terminal.screen(), kRequestAt60x20);
  terminal.ChangeSize({80, 25});
  int key = 0;
  ASSERT_TRUE(terminal.ReadKey(&key).ok());
  EXPECT_EQ(key, 'x');
  ASSERT_EQ(terminal.screens_at_input().size(), 1u) << "only the key was waited for";
  EXPECT_EQ(terminal.screens_at_input()[0], row + "   600");
}

}  // namespace
}  // namespace vortanelle
