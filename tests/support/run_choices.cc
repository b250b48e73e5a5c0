#include "support/run_choices.h"

#include <gtest/gtest.h>

#include <array>

#include "run/command_line.h"
#include "support/paf_fixture.h"
#include "support/test_clock.h"
#include "support/test_directory.h"

namespace vortanelle {
namespace {

// The keys of each family's choices, by the choice's value.
constexpr std::array<char, 3> kCountyKeys = {' ', '1', '2'};
constexpr std::array<char, 3> kStateKeys = {' ', '3', '4'};
constexpr std::array<char, 3> kUsaKeys = {' ', '5', '6'};

// Uses the enumerator's value as the index, so the key arrays must stay in the order of the
// enumerators, with the value for no choice at 0.
template <class Choice>
char KeyOf(const std::array<char, 3>& keys, Choice choice) {
  return keys[static_cast<size_t>(choice)];
}

// The reverse of KeyOf. An unknown key records a test failure but does not stop the test, so a
// harmless value still has to be returned.
template <class Choice>
Choice ChoiceOf(const std::array<char, 3>& keys, char key) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return static_cast<Choice>(i);
  }
  ADD_FAILURE() << "no choice has the key '" << key << "'";
  return Choice::kNone;
}

// Searches by LevelDigit, the same function OptionKeys writes with, so the two directions cannot
// drift apart.
PlaceLevel LevelOf(char key) {
  for (PlaceLevel level :
       {PlaceLevel::kUnasked, PlaceLevel::kTwo, PlaceLevel::kThree, PlaceLevel::kFour}) {
    if (LevelDigit(level) == key) return level;
  }
  ADD_FAILURE() << "no level has the key '" << key << "'";
  return PlaceLevel::kUnasked;
}

// Each digit 2 or 3 (counties) or 3 or 4 (states), in all eight ways.
std::vector<std::string> EveryLevels(char low) {
  std::vector<std::string> levels;
  for (int bits = 0; bits < 8; ++bits) {
    std::string answer;
    // Takes the highest bit first, so the answers come in ascending order. With low '2', bits 5
    // (binary 101) gives "323"; 0 gives "222" and 7 gives "333".
    for (int i = 2; i >= 0; --i) answer += static_cast<char>(low + ((bits >> i) & 1));
    levels.push_back(answer);
  }
  return levels;
}

}  // namespace

// The order of the nine fields is a contract with OptionsOfKeys, which reads them by position;
// change both together.
std::string OptionKeys(const RunOptions& o) {
  return {KeyOf(kCountyKeys, o.countyChoice),   KeyOf(kStateKeys, o.stateChoice),
          KeyOf(kUsaKeys, o.usaChoice),         LevelDigit(o.countyLevelBirthDeath),
          LevelDigit(o.countyLevelChristening), LevelDigit(o.countyLevelBurial),
          LevelDigit(o.stateLevelBirthDeath),   LevelDigit(o.stateLevelChristening),
          LevelDigit(o.stateLevelBurial)};
}

// For example, "1 5323   " means county choice 1, no state choice, USA choice 5, county levels 3,
// 2 and 3, and state levels unasked.
RunOptions OptionsOfKeys(std::string_view keys) {
  RunOptions o;
  // Checked before the indexing below; a wrong length fails the test and returns the default
  // options.
  if (keys.size() != 9) {
    ADD_FAILURE() << "nine keys are needed, not \"" << keys << "\"";
    return o;
  }
  o.countyChoice = ChoiceOf<CountyChoice>(kCountyKeys, keys[0]);
  o.stateChoice = ChoiceOf<StateChoice>(kStateKeys, keys[1]);
  o.usaChoice = ChoiceOf<UsaChoice>(kUsaKeys, keys[2]);
  o.countyLevelBirthDeath = LevelOf(keys[3]);
  o.countyLevelChristening = LevelOf(keys[4]);
  o.countyLevelBurial = LevelOf(keys[5]);
  o.stateLevelBirthDeath = LevelOf(keys[6]);
  o.stateLevelChristening = LevelOf(keys[7]);
  o.stateLevelBurial = LevelOf(keys[8]);
  return o;
}

// The first entry of each list stands for no choice, with the default levels that RunChoices has.
// Each list then has 1 + 2 * 8 = 17 entries, so the result holds 17 * 17 * 3 = 867 combinations.
std::vector<RunChoices> EveryRunChoice() {
  std::vector<RunChoices> all;
  std::vector<std::pair<char, std::string>> counties = {{' ', "222"}};
  std::vector<std::pair<char, std::string>> states = {{' ', "333"}};
  for (char choice : {'1', '2'}) {
    for (const std::string& levels : EveryLevels('2')) counties.push_back({choice, levels});
  }
  for (char choice : {'3', '4'}) {
    for (const std::string& levels : EveryLevels('3')) states.push_back({choice, levels});
  }
  for (const auto& [county, county_levels] : counties) {
    for (const auto& [state, state_levels] : states) {
      for (char usa : {' ', '5', '6'}) {
        all.push_back({county, county_levels, state, state_levels, usa});
      }
    }
  }
  return all;
}

// Fields left out at the end of an entry keep their defaults, so the first entry is no choice at
// all. Defaults are written out only where a later field has to be reached; the last two entries
// combine all three families.
std::vector<RunChoices> SomeRunChoices() {
  return {
      {},
      {'1', "222"},
      {'1', "323"},
      {'2', "233"},
      {' ', "222", '3', "343"},
      {' ', "222", '4', "333"},
      {' ', "222", ' ', "333", '5'},
      {' ', "222", ' ', "333", '6'},
      {'1', "232", '3', "434", '5'},
      {'2', "333", '4', "444", '6'},
  };
}

std::string KeysToMenu(std::string_view typed_directory) {
  return kKeysToDirectory + std::string(typed_directory) + "\n";
}

// County 1 with 323, state 3 with 343 and USA 5 give "1323334357". Levels are typed only after a
// choice that was made, since otherwise their digits would be read as menu keys.
std::string MenuKeys(const RunChoices& c) {
  std::string keys;
  if (c.county != ' ') keys += c.county + c.countyLevels;
  if (c.state != ' ') keys += c.state + c.stateLevels;
  if (c.usa != ' ') keys += c.usa;
  return keys + "7";
}

// County 1 with 323 and USA 5 give --county add --county-levels 323 --usa add. A family without a
// choice adds nothing, and the directory is left for the caller to append.
std::vector<std::string> BatchOptions(const RunChoices& c) {
  std::vector<std::string> options;
  if (c.county != ' ') {
    options.insert(options.end(), {"--county", c.county == '1' ? "add" : "delete",
                                   "--county-levels", c.countyLevels});
  }
  if (c.state != ' ') {
    options.insert(options.end(), {"--state", c.state == '3' ? "codes" : "names", "--state-levels",
                                   c.stateLevels});
  }
  if (c.usa != ' ') options.insert(options.end(), {"--usa", c.usa == '5' ? "add" : "remove"});
  return options;
}

std::string Describe(const RunChoices& c) {
  std::string text;
  if (c.county != ' ') text += std::string(1, c.county) + "/" + c.countyLevels + " ";
  if (c.state != ' ') text += std::string(1, c.state) + "/" + c.stateLevels + " ";
  if (c.usa != ' ') text += std::string(1, c.usa);
  return text.empty() ? "no choice" : text;
}

// Slot values in the records below are name record numbers, so the order of the names matters: a
// name inserted in the middle would shift the meaning of the later numbers. New names belong at
// the end.
void SetPlaceDatabase(MemoryFileSystem& fs) {
  // Record 2 on: 2 Smith, 3 Cook, 4 Ill, 5 Cook Co., 6 Illinois, 7 USA,
  // 8 IL, 9 Orleans, 10 La, 11 Ontario, 12 Canada, 13 Unused,
  // 14 San Bernardino, 15 Calif, 16 COOK, 17 Orleans Par.
  fs.SetFile(Db("NAME2.DAT"), OldNameFile({"Smith", "Cook", "Ill", "Cook Co.", "Illinois", "USA",
                                           "IL", "Orleans", "La", "Ontario", "Canada", "Unused",
                                           "San Bernardino", "Calif", "COOK", "Orleans Par."}));
  // In each pair the first number is the slot and the second the name: {7, 3}, {8, 4}, {9, 7} puts
  // Cook, Ill and USA in slots 7 to 9. Name 13 is used only by the individual flagged 'D', so no
  // other record refers to it. Names 3 and 16, Cook and COOK, both occur, to show whether case is
  // kept apart.
  fs.SetFile(Db("INDIV2.DAT"), Records({IndividualHeader(),
                                        Individual({{1, 2},
                                                    {7, 3},
                                                    {8, 4},
                                                    {9, 7},
                                                    {11, 5},
                                                    {12, 6},
                                                    {15, 9},
                                                    {16, 10},
                                                    {19, 11},
                                                    {20, 12}}),
                                        Individual({{1, 2},
                                                    {6, 3},
                                                    {7, 4},
                                                    {8, 8},
                                                    {12, 14},
                                                    {13, 15},
                                                    {14, 17},
                                                    {15, 10},
                                                    {18, 16},
                                                    {19, 4},
                                                    {21, 7}}),
                                        Individual({{1, 13}, {7, 3}}, 'D'),
                                        Individual({{7, 14},
                                                    {8, 15},
                                                    {9, 7},
                                                    {10, 3},
                                                    {11, 6},
                                                    {16, 16},
                                                    {17, 6},
                                                    {20, 9},
                                                    {21, 10}})}));
  // The first marriage reads Cook, Illinois, USA in slots 2 to 4, the second begins with Orleans
  // Par. and La, and the third has COOK and IL in slots 1 and 2.
  fs.SetFile(Db("MARR2.DAT"),
             Records({MarriageHeader(), Marriage({{2, 3}, {3, 6}, {4, 7}}),
                      Marriage({{2, 17}, {3, 10}, {5, 2}}), Marriage({{1, 16}, {2, 8}})}));
}

// Each stream is gathered in its own string, so the order between output and error text is not
// kept. Neither method reports a failure.
Status CapturedBatchOutput::Out(std::string_view text) {
  out += text;
  return Status::Ok();
}

Status CapturedBatchOutput::Err(std::string_view text) {
  err += text;
  return Status::Ok();
}

int RunBatchWith(MemoryFileSystem& fs, std::vector<std::string> options, CapturedBatchOutput& out,
                 int stop_signal) {
  // The directory goes last, and before the pointers are taken: growing the vector afterwards
  // could move the strings and leave the pointers dangling.
  options.push_back(kTypedDb);
  std::vector<const char*> arguments;
  // The list starts with the first option; no program name is put in front.
  for (const std::string& option : options) arguments.push_back(option.c_str());
  ParsedCommandLine parsed = ParseCommandLine(arguments);
  // Options that parse but do not select the batch mode count as a bad command line too, so
  // RunBatch is not reached with them.
  if (!parsed.fault.empty() || parsed.line.mode != Mode::kBatch) return -1;
  TestClock clock(stop_signal);
  return RunBatch(fs, parsed.line.batch_directory, parsed.line.options, parsed.line.settings, out,
                  clock);
}

std::string AsPreview(const std::string& changes) {
  const std::string line_end = changes.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const std::string heading = "VORTANELLE: what this run changed" + line_end;
  const size_t undo = changes.rfind("The files as they were before this run are kept");
  if (!changes.starts_with(heading) || undo == std::string::npos) {
    ADD_FAILURE() << "not a record of changes: " << changes;
    return changes;
  }
  return "VORTANELLE: what this run would change" + line_end +
         changes.substr(heading.size(), undo - heading.size()) + "Dry run: no file was changed." +
         line_end + "Run VORTANELLE again without --dry-run to make these changes." + line_end;
}

}  // namespace vortanelle
