#include "dialogue/option_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/virtual_console.h"
#include "support/run_choices.h"
#include "support/screen_text.h"

namespace vortanelle {
namespace {

using namespace std::string_literals;

const std::vector<Placed> kMenu = {
    {4, 2, "You may make several Name changes while running this program."},
    {7, 3, "The following options are available:"},
    {7, 5, "1> Add the term 'Co.' to the County names."},
    {7, 7, "2> Delete the term 'Co.' from County names."},
    {7, 9, "3> Replace full State names with Two Letter Postal Codes."},
    {7, 11, "4> Replace Two Letter Postal Codes with full State names."},
    {7, 13, "5> Put 'USA' in level four for United States locations."},
    {7, 15, "6> Remove 'USA' from level four for United States locations."},
    {7, 17, "7> No More Selections-- Begin Processing."},
    {7, 19, "Q> Exit program without processing any names. "},
};
const std::vector<Placed> kFirstPrompt = {{7, 21, "Enter the number of your choice.  "}};
const std::vector<Placed> kNextPrompt = {{7, 21, "Enter number of your next choice.  "}};

const std::string kAllBlank(9, ' ');

struct MenuRun {
  explicit MenuRun(std::string input) : console(std::move(input)) {}
  Status Run() { return ShowOptionMenu(console, &options); }

  VirtualConsole console;
  RunOptions options;
};

TEST(OptionMenuTest, MenuWaitsAfterTheFirstPrompt) {
  MenuRun run("");
  EXPECT_EQ(run.Run().code(), kInputEnded);
  EXPECT_EQ(run.console.ToString(), ScreenOf({kMenu, kFirstPrompt}));
  EXPECT_EQ(run.console.cursor_column(), 41);
  EXPECT_EQ(run.console.cursor_row(), 21);
}

TEST(OptionMenuTest, AcceptedKeyRedrawsWithTheNextPrompt) {
  struct RedrawCase {
    std::string keys;
    std::vector<Placed> marks;
  };
  const RedrawCase kCases[] = {
      {"5", {{5, 13, "*"}}},
      {"55", {}},
      {"1223", {{5, 5, "*"}}},
  };
  for (const RedrawCase& c : kCases) {
    SCOPED_TRACE(c.keys);
    MenuRun run(c.keys);
    EXPECT_EQ(run.Run().code(), kInputEnded);
    EXPECT_EQ(run.console.ToString(), ScreenOf({kMenu, c.marks, kNextPrompt}));
    EXPECT_EQ(run.console.cursor_column(), 42);
    EXPECT_EQ(run.console.cursor_row(), 21);
  }
}

TEST(OptionMenuTest, KeyScriptsSetChoicesAnswersAndMarks) {
  struct ScriptCase {
    std::string name;
    std::string keys;
    std::string fields;  // as OptionKeys gives them
    std::vector<int> markedRows;
    size_t waits;  // keys awaited, menu and questions together
  };
  const ScriptCase kCases[] = {
      {"7 at once: the plain rebuild", "7", kAllBlank, {}, 1},
      {"1 asks the county questions",
       "1232"
       "7",
       "1  232   ",
       {5},
       5},
      {"2 asks them too",
       "2333"
       "7",
       "2  333   ",
       {7},
       5},
      {"1 then 1 clears, keeping the answers",
       "1223"
       "1"
       "7",
       "   223   ",
       {},
       6},
      {"1 then 2 asks again",
       "1223"
       "2332"
       "7",
       "2  332   ",
       {7},
       9},
      {"3 asks the state questions",
       "3344"
       "7",
       " 3    344",
       {9},
       5},
      {"3 while 4 asks again",
       "4433"
       "3434"
       "7",
       " 3    434",
       {9},
       9},
      {"3 then 3 clears, keeping the answers",
       "3343"
       "3"
       "7",
       "      343",
       {},
       6},
      {"5 asks nothing",
       "5"
       "7",
       "  5      ",
       {13},
       2},
      {"5 while 6 moves the mark",
       "6"
       "5"
       "7",
       "  5      ",
       {13},
       3},
      {"6 then 6 clears",
       "6"
       "6"
       "7",
       kAllBlank,
       {},
       3},
      {"one mark per pair",
       "1222"
       "4333"
       "6"
       "7",
       "146222333",
       {5, 11, 15},
       10},
      {"0, 8 and 9 are ignored",
       "0"
       "8"
       "9"
       "6"
       "7",
       "  6      ",
       {15},
       5},
  };
  for (const ScriptCase& c : kCases) {
    SCOPED_TRACE(c.name);
    MenuRun run(c.keys);
    ASSERT_TRUE(run.Run().ok());
    EXPECT_FALSE(run.options.quitRequested);
    EXPECT_EQ(OptionKeys(run.options), c.fields);
    EXPECT_EQ(run.console.screens_at_input().size(), c.waits);
    EXPECT_EQ(run.console.remaining_input(), "");
    for (int row = 5; row <= 15; row += 2) {
      SCOPED_TRACE(row);
      bool marked = std::find(c.markedRows.begin(), c.markedRows.end(), row) != c.markedRows.end();
      EXPECT_EQ(run.console.Text(1, row, 6), marked ? "    * " : "      ");
    }
  }
}

TEST(OptionMenuTest, QuitKeysEndTheMenuKeepingTheChoices) {
  struct QuitCase {
    std::string keys;
    std::string fields;
  };
  const QuitCase kCases[] = {
      {"Q", kAllBlank},
      {"q", kAllBlank},
      {"5"
       "q",
       "  5      "},
      {"1332"
       "Q",
       "1  332   "},
  };
  for (const QuitCase& c : kCases) {
    SCOPED_TRACE(c.keys);
    MenuRun run(c.keys + "7");
    ASSERT_TRUE(run.Run().ok());
    EXPECT_TRUE(run.options.quitRequested);
    EXPECT_EQ(OptionKeys(run.options), c.fields);
    EXPECT_EQ(run.console.remaining_input(), "7");
  }
}

TEST(OptionMenuTest, EveryOtherKeyIsIgnoredWithoutARedraw) {
  for (int code = 0; code < 256; ++code) {
    if ((code >= '1' && code <= '7') || code == 'q' || code == 'Q') continue;
    SCOPED_TRACE(code);
    MenuRun run(static_cast<char>(code) + "7"s);
    ASSERT_TRUE(run.Run().ok());
    EXPECT_EQ(OptionKeys(run.options), kAllBlank);
    EXPECT_FALSE(run.options.quitRequested);
    const std::vector<std::string>& screens = run.console.screens_at_input();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[1], ScreenOf({kMenu, kFirstPrompt}));
  }
}

TEST(OptionMenuTest, EndOfInputFailsAtMenuAndQuestions) {
  const std::string kInputs[] = {"", "5", "1", "12", "1223", "34", "9"};
  for (const std::string& input : kInputs) {
    SCOPED_TRACE(input);
    MenuRun run(input);
    EXPECT_EQ(run.Run().code(), kInputEnded);
    EXPECT_FALSE(run.options.quitRequested);
  }
}

struct KindCase {
  LevelFamily kind;
  std::string word;
  std::string range;
  char low;
  char high;
};
const KindCase kKinds[] = {
    {LevelFamily::kCounties, "Counties", "2 or 3", '2', '3'},
    {LevelFamily::kStates, "States", "3 or 4", '3', '4'},
};

std::vector<Placed> QuestionsOf(const KindCase& k, size_t count) {
  const std::string tail = k.word + " entered in " + k.range + " ? ";
  std::vector<Placed> all = {
      {7, 4, "What level are your birth & death " + tail},
      {7, 6, "What level are your christening " + tail},
      {7, 8, "What level are your burial " + tail},
  };
  all.resize(count);
  return all;
}

struct Answers {
  PlaceLevel birthDeath = PlaceLevel::kUnasked;
  PlaceLevel christening = PlaceLevel::kUnasked;
  PlaceLevel burial = PlaceLevel::kUnasked;
  std::string ToString() const {
    return {LevelDigit(birthDeath), LevelDigit(christening), LevelDigit(burial)};
  }
};

Status Ask(Console& console, LevelFamily kind, Answers* a) {
  return AskLevelQuestions(console, kind, &a->birthDeath, &a->christening, &a->burial);
}

TEST(LevelQuestionsTest, EachQuestionWaitsAtItsPlace) {
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.word);
    const std::vector<Placed> questions = QuestionsOf(k, 3);
    struct Wait {
      std::string keys;
      size_t shown;
      int column;
      int row;
    };
    const Wait kWaits[] = {
        {"", 1, 7 + static_cast<int>(questions[0].text.size()), 4},
        {{k.low}, 2, 1, 7},
        {{k.low, k.high}, 3, 7 + static_cast<int>(questions[2].text.size()), 8},
    };
    for (const Wait& w : kWaits) {
      SCOPED_TRACE(w.shown);
      VirtualConsole console(w.keys);
      ASSERT_TRUE(WriteAt(console, 1, 20, "left from before").ok());
      Answers answers;
      EXPECT_EQ(Ask(console, k.kind, &answers).code(), kInputEnded);
      EXPECT_EQ(console.ToString(), ScreenOf({QuestionsOf(k, w.shown)}));
      EXPECT_EQ(console.cursor_column(), w.column);
      EXPECT_EQ(console.cursor_row(), w.row);
    }
  }
}

TEST(LevelQuestionsTest, StoresTheKeysWithoutShowingThem) {
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.word);
    VirtualConsole console({k.high, k.low, k.high});
    Answers answers;
    ASSERT_TRUE(Ask(console, k.kind, &answers).ok());
    EXPECT_EQ(answers.ToString(), std::string({k.high, k.low, k.high}));
    EXPECT_EQ(console.ToString(), ScreenOf({QuestionsOf(k, 3)}));
  }
}

TEST(LevelQuestionsTest, OnlyTheTwoLevelsEndAWait) {
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.word);
    for (int code = 0; code < 256; ++code) {
      if (code == k.low || code == k.high) continue;
      SCOPED_TRACE(code);
      const char other = static_cast<char>(code);
      VirtualConsole console({other, k.low, other, k.high, other, k.low});
      Answers answers;
      ASSERT_TRUE(Ask(console, k.kind, &answers).ok());
      EXPECT_EQ(answers.ToString(), std::string({k.low, k.high, k.low}));
      EXPECT_EQ(console.screens_at_input().size(), 6u);
    }
  }
}

}  // namespace
}  // namespace vortanelle
