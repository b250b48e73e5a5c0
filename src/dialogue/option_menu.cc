#include "dialogue/option_menu.h"

#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/ascii_case.h"
#include "console/text_wrap.h"
#include "dialogue/start_screens.h"

namespace vortanelle {
namespace {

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

constexpr std::string_view kFirstPrompt = "Enter the number of your choice.  ";
constexpr std::string_view kNextPrompt = "Enter number of your next choice.  ";
constexpr int kPromptColumn = 7;
constexpr int kPromptRow = 21;
// The notice stands below the prompt, within the rows every terminal the
// dialogue runs on shows without scrolling.
constexpr int kNoticeRow = 22;
constexpr int kLastNoticeRow = 24;
constexpr int kMarkColumn = 5;
constexpr std::string_view kMark = "*";
constexpr int kBeginKey = '7';
constexpr int kQuitKey = 'Q';

// Options 1 to 6 come in pairs that share one field of RunOptions, so the
// two members of a pair exclude each other. Only the county and state
// pairs have level questions.
template <class Choice>
struct ChoicePair {
  char first;  // the keys of the two options
  char second;
  Choice firstChoice;
  Choice secondChoice;
  Choice RunOptions::*choice;
  std::optional<LevelFamily> levels;  // none: no level questions
  PlaceLevel RunOptions::*birthDeath;
  PlaceLevel RunOptions::*christening;
  PlaceLevel RunOptions::*burial;
};

constexpr ChoicePair<CountyChoice> kCountyPair = {'1',
                                                  '2',
                                                  CountyChoice::kAddTerm,
                                                  CountyChoice::kDeleteTerm,
                                                  &RunOptions::countyChoice,
                                                  LevelFamily::kCounties,
                                                  &RunOptions::countyLevelBirthDeath,
                                                  &RunOptions::countyLevelChristening,
                                                  &RunOptions::countyLevelBurial};
constexpr ChoicePair<StateChoice> kStatePair = {'3',
                                                '4',
                                                StateChoice::kNamesToCodes,
                                                StateChoice::kCodesToNames,
                                                &RunOptions::stateChoice,
                                                LevelFamily::kStates,
                                                &RunOptions::stateLevelBirthDeath,
                                                &RunOptions::stateLevelChristening,
                                                &RunOptions::stateLevelBurial};
constexpr ChoicePair<UsaChoice> kUsaPair = {
    '5',     '6',     UsaChoice::kPut, UsaChoice::kRemove, &RunOptions::usaChoice, std::nullopt,
    nullptr, nullptr, nullptr};

// Gives each pair in the menu's order to `visit`, until one fails.
template <class Visit>
Status ForEachPair(Visit visit) {
  VORTANELLE_RETURN_IF_ERROR(visit(kCountyPair));
  VORTANELLE_RETURN_IF_ERROR(visit(kStatePair));
  return visit(kUsaPair);
}

// Option n is listed on row 2n + 3.
constexpr int OptionRow(char digit) { return 2 * (digit - '0') + 3; }

struct LevelKind {
  std::string_view word;
  std::string_view range;
  PlaceLevel low;
  PlaceLevel high;
};

// By LevelFamily.
constexpr LevelKind kLevelKinds[] = {
    {"Counties", "2 or 3", PlaceLevel::kTwo, PlaceLevel::kThree},
    {"States", "3 or 4", PlaceLevel::kThree, PlaceLevel::kFour},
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
  VORTANELLE_RETURN_IF_ERROR(WriteAt(console, kMarkColumn, OptionRow(digit), kMark));
  return console.EndLine();
}

Status MarkChoicesInForce(Console& console, const RunOptions& options) {
  return ForEachPair([&](const auto& pair) {
    const auto choice = options.*pair.choice;
    if (choice == pair.firstChoice) return MarkChoice(console, pair.first);
    if (choice == pair.secondChoice) return MarkChoice(console, pair.second);
    return Status::Ok();
  });
}

Status DrawMenu(Console& console, const RunOptions& options, std::string_view prompt,
                std::string_view notice) {
  VORTANELLE_RETURN_IF_ERROR(console.Clear());
  VORTANELLE_RETURN_IF_ERROR(WritePlacedLines(console, kMenuScreen));
  VORTANELLE_RETURN_IF_ERROR(MarkChoicesInForce(console, options));
  int row = kNoticeRow;
  for (const std::string& line : WrapWords(notice, kTextWidth)) {
    if (notice.empty() || row > kLastNoticeRow) break;
    VORTANELLE_RETURN_IF_ERROR(WriteAt(console, 1, row++, line));
  }
  return WriteAt(console, kPromptColumn, kPromptRow, prompt);
}

Status ClearNotice(Console& console, std::string_view prompt) {
  for (int row = kNoticeRow; row <= kLastNoticeRow; ++row) {
    VORTANELLE_RETURN_IF_ERROR(WriteAt(console, 1, row, std::string(kTextWidth, ' ')));
  }
  return console.MoveTo(kPromptColumn + static_cast<int>(prompt.size()), kPromptRow);
}

bool IsMenuKey(int key) { return (key >= '1' && key <= '7') || UpperCaseChar(key) == kQuitKey; }

// Reads keys until one that `accepts` takes; the others leave no sign.
template <typename Accepts>
Status ReadAcceptedKey(Console& console, Accepts accepts, int* key) {
  do {
    VORTANELLE_RETURN_IF_ERROR(console.ReadKey(key));
  } while (!accepts(*key));
  return Status::Ok();
}

// The choice in force is cleared without questions; the other option of
// the pair is set, and a county or state choice then asks its level
// questions.
template <class Choice>
Status ToggleChoice(Console& console, const ChoicePair<Choice>& pair, int key,
                    RunOptions* options) {
  Choice& choice = options->*pair.choice;
  const Choice pressed = key == pair.first ? pair.firstChoice : pair.secondChoice;
  if (choice == pressed) {
    choice = Choice::kNone;
    return Status::Ok();
  }
  choice = pressed;
  if (!pair.levels) return Status::Ok();
  return AskLevelQuestions(console, *pair.levels, &(options->*pair.birthDeath),
                           &(options->*pair.christening), &(options->*pair.burial));
}

Status AskLevelQuestion(Console& console, const LevelQuestion& question, const LevelKind& kind,
                        PlaceLevel* answer) {
  std::string text(question.opening);
  text.append(kind.word).append(" entered in ").append(kind.range);
  text.append(" ? ");
  PlacedLine line = {kQuestionColumn, question.row, text, question.lineEnds};
  VORTANELLE_RETURN_IF_ERROR(WritePlacedLines(console, std::span(&line, 1)));
  const char low = LevelDigit(kind.low);
  const char high = LevelDigit(kind.high);
  int key = 0;
  VORTANELLE_RETURN_IF_ERROR(ReadAcceptedKey(
      console, [&](int k) { return k == low || k == high; }, &key));
  *answer = key == low ? kind.low : kind.high;
  return Status::Ok();
}

}  // namespace

Status ShowOptionMenu(Console& console, RunOptions* options, std::string_view notice) {
  std::string_view prompt = kFirstPrompt;
  for (;;) {
    VORTANELLE_RETURN_IF_ERROR(DrawMenu(console, *options, prompt, notice));
    int key = 0;
    Status status = ReadAcceptedKey(console, IsMenuKey, &key);
    // Whatever follows (a redrawing, the closing lines, a report) is
    // written where the notice stood, and plain lines show it only once,
    // from the screen before.
    if (!notice.empty()) {
      Status cleared = ClearNotice(console, prompt);
      if (status.ok()) status = cleared;
    }
    VORTANELLE_RETURN_IF_ERROR(status);
    prompt = kNextPrompt;
    if (UpperCaseChar(key) == kQuitKey) {
      options->quitRequested = true;
      return Status::Ok();
    }
    if (key == kBeginKey) return Status::Ok();
    VORTANELLE_RETURN_IF_ERROR(ForEachPair([&](const auto& pair) {
      if (key != pair.first && key != pair.second) return Status::Ok();
      return ToggleChoice(console, pair, key, options);
    }));
  }
}

Status AskLevelQuestions(Console& console, LevelFamily family, PlaceLevel* birthDeath,
                         PlaceLevel* christening, PlaceLevel* burial) {
  const LevelKind& kind = kLevelKinds[static_cast<size_t>(family)];
  VORTANELLE_RETURN_IF_ERROR(console.Clear());
  PlaceLevel* const answers[] = {birthDeath, christening, burial};
  for (size_t i = 0; i < std::size(kLevelQuestions); ++i) {
    VORTANELLE_RETURN_IF_ERROR(AskLevelQuestion(console, kLevelQuestions[i], kind, answers[i]));
  }
  return Status::Ok();
}

}  // namespace vortanelle
