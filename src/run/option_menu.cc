#include "run/option_menu.h"

#include <cerrno>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "console/ascii_case.h"
#include "run/start_screens.h"

namespace vortanelle {
namespace {

// Column, row, text and line ends. The rows of options 1 to 6 must agree with OptionRow, which
// places the marks beside them.
constexpr PlacedLine kMenuScreen[] = {
    {4, 2, "You may make several Name changes while running this program.", 1},
    {7, 3, "The following options are available:", 1},
    {7, 5, "1> Add the term 'Co.' to the County names.", 1},
    {7, 7, "2> Delete the term 'Co.' from County names.", 1},
    {7, 9, "3> Replace full State names with Two Letter Postal Codes.", 1},
    {7, 11, "4> Replace Two Letter Postal Codes with full State names.", 1},
    {7, 13, "5> Put 'USA' in level four for United States locations.", 1},
    {7, 15, "6> Remove 'USA' from level four for United States locations.", 1},
    {7, 17, "7> No More Selections-- Begin Processing.", 1},
    {7, 19, "Q> Exit program without processing any names. ", 1},
};

// The trailing spaces count: 34 characters from column 7 leave the cursor in column 41, where the
// key is awaited.
constexpr std::string_view kFirstPrompt = "Enter the number of your choice.  ";
constexpr std::string_view kNextPrompt = "Enter number of your next choice.  ";
constexpr int kPromptColumn = 7;
constexpr int kPromptRow = 21;
constexpr int kMarkColumn = 5;
constexpr std::string_view kMark = "*";
constexpr int kBeginKey = '7';
// Compared after UpperCaseChar, so that q quits as well.
constexpr int kQuitKey = 'Q';

// Options 1 to 6 come in pairs that share one field of RunOptions, so the
// two members of a pair exclude each other. Only the county and state
// pairs have level questions.
struct ChoicePair {
  char first;
  char second;
  char RunOptions::*choice;
  char levelKind;  // '\0': no level questions
  char RunOptions::*birthDeath;
  char RunOptions::*christening;
  char RunOptions::*burial;
};

constexpr ChoicePair kChoicePairs[] = {
    {'1', '2', &RunOptions::countyChoice, kCountyLevels,
     &RunOptions::countyLevelBirthDeath, &RunOptions::countyLevelChristening,
     &RunOptions::countyLevelBurial},
    {'3', '4', &RunOptions::stateChoice, kStateLevels,
     &RunOptions::stateLevelBirthDeath, &RunOptions::stateLevelChristening,
     &RunOptions::stateLevelBurial},
    {'5', '6', &RunOptions::usaChoice, '\0', nullptr, nullptr, nullptr},
};

// Option n is listed on row 2n + 3.
constexpr int OptionRow(char digit) { return 2 * (digit - '0') + 3; }

struct LevelKind {
  char kind;
  std::string_view word;
  std::string_view range;
  char low;
  char high;
};

constexpr LevelKind kLevelKinds[] = {
    {kCountyLevels, "Counties", "2 or 3", '2', '3'},
    {kStateLevels, "States", "3 or 4", '3', '4'},
};

struct LevelQuestion {
  int row;
  std::string_view opening;
  int lineEnds;
};

// Only the christening question ends its line, so its answer is awaited
// at the start of row 7.
constexpr LevelQuestion kLevelQuestions[] = {
    {4, "What level are your birth & death ", 0},
    {6, "What level are your christening ", 1},
    {8, "What level are your burial ", 0},
};
constexpr int kQuestionColumn = 7;

Status MarkChoice(Console& console, char digit) {
  VORTANELLE_RETURN_IF_ERROR(
      WriteAt(console, kMarkColumn, OptionRow(digit), kMark));
  return console.EndLine();
}

Status MarkChoicesInForce(Console& console, const RunOptions& options) {
  for (const ChoicePair& pair : kChoicePairs) {
    for (char digit : {pair.first, pair.second}) {
      if (options.*pair.choice == digit) {
        VORTANELLE_RETURN_IF_ERROR(MarkChoice(console, digit));
      }
    }
  }
  return Status::Ok();
}

Status DrawMenu(Console& console, const RunOptions& options,
                std::string_view prompt) {
  VORTANELLE_RETURN_IF_ERROR(console.Clear());
  VORTANELLE_RETURN_IF_ERROR(WritePlacedLines(console, kMenuScreen));
  VORTANELLE_RETURN_IF_ERROR(MarkChoicesInForce(console, options));
  return WriteAt(console, kPromptColumn, kPromptRow, prompt);
}

bool IsMenuKey(int key) {
  return (key >= '1' && key <= '7') || UpperCaseChar(key) == kQuitKey;
}

// Reads keys until one that `accepts` takes; the others leave no sign.
template <typename Accepts>
Status ReadAcceptedKey(Console& console, Accepts accepts, int* key) {
  do {
    VORTANELLE_RETURN_IF_ERROR(console.ReadKey(key));
  } while (!accepts(*key));
  return Status::Ok();
}

const ChoicePair* FindChoicePair(int key) {
  for (const ChoicePair& pair : kChoicePairs) {
    if (key == pair.first || key == pair.second) return &pair;
  }
  return nullptr;
}

// The digit in force is cleared without questions; any other digit of the
// pair is set, and a county or state choice then asks its level questions.
Status ToggleChoice(Console& console, const ChoicePair& pair, char digit,
                    RunOptions* options) {
  char& choice = options->*pair.choice;
  if (choice == digit) {
    choice = ' ';
    return Status::Ok();
  }
  choice = digit;
  if (pair.levelKind == '\0') return Status::Ok();
  return AskLevelQuestions(
      console, pair.levelKind, &(options->*pair.birthDeath),
      &(options->*pair.christening), &(options->*pair.burial));
}

const LevelKind* FindLevelKind(char kind) {
  for (const LevelKind& level_kind : kLevelKinds) {
    if (level_kind.kind == kind) return &level_kind;
  }
  return nullptr;
}

Status AskLevelQuestion(Console& console, const LevelQuestion& question,
                        const LevelKind& kind, char* answer) {
  std::string text(question.opening);
  text.append(kind.word).append(" entered in ").append(kind.range);
  text.append(" ? ");
  PlacedLine line = {kQuestionColumn, question.row, text, question.lineEnds};
  VORTANELLE_RETURN_IF_ERROR(WritePlacedLines(console, std::span(&line, 1)));
  int key = 0;
  VORTANELLE_RETURN_IF_ERROR(ReadAcceptedKey(
      console, [&](int k) { return k == kind.low || k == kind.high; }, &key));
  *answer = static_cast<char>(key);
  return Status::Ok();
}

}  // namespace

Status ShowOptionMenu(Console& console, RunOptions* options) {
  std::string_view prompt = kFirstPrompt;
  for (;;) {
    VORTANELLE_RETURN_IF_ERROR(DrawMenu(console, *options, prompt));
    int key = 0;
    VORTANELLE_RETURN_IF_ERROR(ReadAcceptedKey(console, IsMenuKey, &key));
    prompt = kNextPrompt;
    if (UpperCaseChar(key) == kQuitKey) {
      options->quitRequested = true;
      return Status::Ok();
    }
    if (key == kBeginKey) return Status::Ok();
    VORTANELLE_RETURN_IF_ERROR(ToggleChoice(console, *FindChoicePair(key),
                                            static_cast<char>(key), options));
  }
}

Status AskLevelQuestions(Console& console, char kind, char* birthDeath,
                         char* christening, char* burial) {
  const LevelKind* level_kind = FindLevelKind(kind);
  if (level_kind == nullptr) {
    return Status::Error(EINVAL, "level questions",
                         std::string("unknown kind ") + kind);
  }
  VORTANELLE_RETURN_IF_ERROR(console.Clear());
  char* const answers[] = {birthDeath, christening, burial};
  for (size_t i = 0; i < std::size(kLevelQuestions); ++i) {
    VORTANELLE_RETURN_IF_ERROR(
        AskLevelQuestion(console, kLevelQuestions[i], *level_kind, answers[i]));
  }
  return Status::Ok();
}

}  // namespace vortanelle
