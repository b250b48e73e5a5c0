#include "dialogue/start_screens.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "console/virtual_console.h"
#include "dialogue/data_path.h"
#include "support/screen_text.h"

namespace vortanelle {
namespace {

using namespace std::string_literals;

const std::vector<Placed> kTitle = {
    {36, 5, "VORTANELLE"},
    {31, 6, "Version 2.2, 9 Jan 1995"},
    {18, 7, "Copyright (c) VORTANELLE developers; free software."},
    {20, 10, "Removes unused names from PAF NAME2.DAT file"},
    {28, 14, "Press <ENTER> to continue"},
};

const std::vector<Placed> kWarning = {
    {27, 5, "*****  WARNING  *****"},
    {1, 7,
     "VORTANELLE may give unpredictable results on data that fails the "
     "FRCHK."},
    {1, 9,
     "VORTANELLE makes pointer modifications to the INDIV2.DAT and "
     "MARR2.dat"},
    {1, 10, "files.  The NAME2.DAT file is completely restructured.  Be sure you "},
    {1, 11, "have a good current backup of your PAF data files before proceding."},
    {14, 14, "Press <^P>rocede to continue or <Q>uit to terminate"},
};

const std::vector<Placed> kPathPrompt = {
    {10, 5, "Enter drive:\\path\\  of PAF data files "},
};

constexpr char kProceed[] = "\x10";
constexpr char kOldPath[] = "D:\\OLD\\";

// Counts the clears, which leave no trace of their own on a blank screen.
class CountingConsole : public VirtualConsole {
 public:
  using VirtualConsole::VirtualConsole;
  Status Clear() override {
    ++clears_;
    return VirtualConsole::Clear();
  }
  int clears() const { return clears_; }

 private:
  int clears_ = 0;
};

struct StartRun {
  explicit StartRun(std::string input) : console(std::move(input)) {}
  Status Run() { return ShowStartScreens(console, &path, &quit); }

  CountingConsole console;
  std::string path = kOldPath;
  bool quit = false;
};

TEST(StartScreensTest, TitleScreenIsWrittenWithoutClearingAndWaitsForALine) {
  StartRun run("");
  EXPECT_EQ(run.Run().code(), kInputEnded);
  EXPECT_EQ(run.console.ToString(), ScreenOf({kTitle}));
  EXPECT_EQ(run.console.clears(), 0);
  EXPECT_EQ(run.console.cursor_column(), 1);
  EXPECT_EQ(run.console.cursor_row(), 15);
}

TEST(StartScreensTest, MessageUnderTheTitleStaysUntilTheWarningClears) {
  const std::vector<Placed> message = {{22, 12, "Data Files not found in /x/"}};
  StartRun run("typed and ignored\n");
  ASSERT_TRUE(WriteAt(run.console, 22, 12, message[0].text).ok());
  EXPECT_EQ(run.Run().code(), kInputEnded);
  const std::vector<std::string>& screens = run.console.screens_at_input();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0], ScreenOf({kTitle, message}));
  EXPECT_EQ(screens[1], ScreenOf({kWarning}));
}

TEST(StartScreensTest, WarningScreenWaitsAfterItsPrompt) {
  StartRun run("\n");
  EXPECT_EQ(run.Run().code(), kInputEnded);
  EXPECT_EQ(run.console.ToString(), ScreenOf({kWarning}));
  EXPECT_EQ(run.console.cursor_column(), 65);
  EXPECT_EQ(run.console.cursor_row(), 14);
}

TEST(StartScreensTest, PathPromptWaitsOnACleanScreen) {
  StartRun run("\n"s + kProceed);
  EXPECT_EQ(run.Run().code(), kInputEnded);
  EXPECT_EQ(run.console.ToString(), ScreenOf({kPathPrompt}));
  EXPECT_EQ(run.console.cursor_column(), 48);
  EXPECT_EQ(run.console.cursor_row(), 5);
  EXPECT_EQ(run.path, kOldPath);
}

TEST(StartScreensTest, WarningKeysDecideByEachCode) {
  struct KeyCase {
    std::string name;
    std::string keys;
    bool quits;
  };
  const KeyCase kCases[] = {
      {"upper-case Q", "Q", true},
      {"lower-case q", "q", true},
      {"Ctrl-P", kProceed, false},
      {"0 then Q, as a cursor key gives", "\0Q"s, true},
      {"0 then 16, as Alt-Q gives", "\0\x10"s, false},
      {"ignored keys first", "\r\n5xXpP\x01\x0f\x11\x1b q", true},
      {"ignored keys before Ctrl-P", "\r\n09aZ\x03\x1a\x7f\x10", false},
  };
  for (const KeyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    StartRun run("\n" + c.keys + "C:PAF\n");
    run.quit = !c.quits;
    ASSERT_TRUE(run.Run().ok());
    EXPECT_EQ(run.quit, c.quits);
    EXPECT_EQ(run.path, c.quits ? kOldPath : NormalisePlatformDataPath("C:PAF"));
    EXPECT_EQ(run.console.remaining_input(), c.quits ? "C:PAF\n" : "");
  }
}

TEST(StartScreensTest, EveryOtherCodeIsIgnoredWithoutASign) {
  for (int code = 0; code < 256; ++code) {
    if (code == 'q' || code == 'Q' || code == 16) continue;
    SCOPED_TRACE(code);
    StartRun run("\n"s + static_cast<char>(code) + "Q");
    ASSERT_TRUE(run.Run().ok());
    EXPECT_TRUE(run.quit);
    const std::vector<std::string>& screens = run.console.screens_at_input();
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(screens[2], screens[1]);
    EXPECT_EQ(run.console.clears(), 1);
  }
}

TEST(StartScreensTest, EmptyLineClearsAndPromptsAgain) {
  StartRun run("\n"s + kProceed + "\n\n/data/paf\n");
  ASSERT_TRUE(run.Run().ok());
  const std::vector<std::string>& screens = run.console.screens_at_input();
  ASSERT_EQ(screens.size(), 5u);
  for (size_t i = 2; i < screens.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(screens[i], ScreenOf({kPathPrompt}));
  }
  EXPECT_EQ(run.console.clears(), 4);  // the warning and three prompts
  EXPECT_EQ(run.console.moves_to(10, 5), 3);
  EXPECT_FALSE(run.quit);
  EXPECT_EQ(run.path, NormalisePlatformDataPath("/data/paf"));
}

TEST(StartScreensTest, PathLineIsTakenAsTypedThenNormalised) {
  const std::string kLines[] = {"C:PAF", "   ", " /data/paf ", "d", std::string(300, 'a')};
  for (const std::string& line : kLines) {
    SCOPED_TRACE(line);
    StartRun run("\n"s + kProceed + line + "\n");
    ASSERT_TRUE(run.Run().ok());
    EXPECT_EQ(run.path, NormalisePlatformDataPath(line.substr(0, 255)));
  }
}

TEST(StartScreensTest, NormalisesForThePlatform) {
  StartRun run("\n"s + kProceed + "C:PAF\n");
  ASSERT_TRUE(run.Run().ok());
#ifdef _WIN32
  EXPECT_EQ(run.path, "C:\\PAF\\");
#else
  EXPECT_EQ(run.path, "C:PAF/");
#endif
}

TEST(StartScreensTest, EndOfInputAtAnyWaitFailsAndKeepsThePath) {
  const std::string kInputs[] = {
      "", "\n", "\nx", "\n"s + kProceed, "\n"s + kProceed + "\n", "\n"s + kProceed + "unended"};
  for (const std::string& input : kInputs) {
    SCOPED_TRACE(input);
    StartRun run(input);
    EXPECT_EQ(run.Run().code(), kInputEnded);
    EXPECT_EQ(run.path, kOldPath);
  }
}

}  // namespace
}  // namespace vortanelle
