#include "rebuild/pass_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "paf/old_name_file.h"
#include "support/paf_fixture.h"
#include "support/run_choices.h"

namespace vortanelle {
namespace {

RunOptions Options(std::string choices, std::string county, std::string state) {
  return OptionsOfKeys(choices + county + state);
}

// What a class tells of its slots.
struct ClassMeaning {
  bool edits;
  PlaceVerdict verdict;
  bool marks;
  bool operator==(const ClassMeaning&) const = default;
};

ClassMeaning MeaningOf(int edit_class) {
  return {ClassEdits(edit_class),
          ClassEdits(edit_class) ? VerdictOfClass(edit_class) : PlaceVerdict::kNone,
          ClassMarksUsa(edit_class)};
}

TEST(PassRulesTest, AClassTellsTheStepsTheVerdictAndTheMark) {
  constexpr PlaceVerdict S = PlaceVerdict::kUnitedStates, P = PlaceVerdict::kLouisiana,
                         N = PlaceVerdict::kNone;
  const struct {
    const char* name;
    RunOptions options;
    int slot;
    PlaceVerdict next;
    ClassMeaning meaning;
    bool takesVerdict;
  } kCases[] = {
      {"nothing chosen", Options("   ", "   ", "   "), 7, S, {false, N, false}, false},
      {"county term, United States", Options("1  ", "222", "   "), 7, S, {true, S, false}, true},
      {"county term, Louisiana", Options("1  ", "222", "   "), 7, P, {true, P, false}, true},
      {"county term, no state", Options("1  ", "222", "   "), 7, N, {true, N, false}, true},
      {"county term, the state's slot",
       Options("1  ", "222", "   "),
       8,
       S,
       {false, N, false},
       false},
      {"county term in level 3", Options("2  ", "333", "   "), 12, P, {true, P, false}, true},
      {"state codes", Options(" 3 ", "   ", "333"), 8, S, {true, N, false}, false},
      {"county and state", Options("13 ", "232", "333"), 8, N, {true, N, false}, false},
      {"USA put: level three marks", Options("  5", "   ", "   "), 8, S, {false, N, true}, false},
      {"USA removed: level four marks",
       Options("  6", "   ", "   "),
       9,
       S,
       {false, N, true},
       false},
      {"county term and USA put", Options("1 5", "333", "   "), 12, S, {true, S, true}, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const SlotClasses classes(IndividualSlotRules(c.options));
    EXPECT_EQ(classes.TakesVerdict(c.slot), c.takesVerdict);
    const int edit_class = classes.Of(c.slot, c.next);
    EXPECT_GE(edit_class, 0);
    EXPECT_LT(edit_class, kEditClasses);
    EXPECT_TRUE(MeaningOf(edit_class) == c.meaning);
  }
}

// Slots that differ in what their edits do never share a class, so that
// no two of them share an outcome.
TEST(PassRulesTest, SlotsThatEditDifferentlyHaveDifferentClasses) {
  std::map<int, SlotRules> by_class;
  for (const RunOptions& options :
       {Options("13 ", "232", "343"), Options("2 5", "333", "   "), Options(" 46", "   ", "444")}) {
    const SlotRules rules = IndividualSlotRules(options);
    const SlotClasses classes(rules);
    for (int k = 1; k <= kIndividualSlotCount; ++k) {
      for (PlaceVerdict next :
           {PlaceVerdict::kNone, PlaceVerdict::kUnitedStates, PlaceVerdict::kLouisiana}) {
        const int edit_class = classes.Of(k, next);
        const bool county = rules.county[k], state = rules.state[k];
        const bool mark = rules.usaMark[k] != kNoPlace;
        EXPECT_EQ(edit_class == 0, !county && !state && !mark) << k;
        EXPECT_EQ(ClassMarksUsa(edit_class), mark) << k;
        if (county) {
          EXPECT_EQ(VerdictOfClass(edit_class), next) << k;
        }
      }
    }
  }
}

TEST(PassRulesTest, AMarkedPlacesLevelFourFollowsTheUsaChoice) {
  const struct {
    UsaChoice choice;
    int32_t levelFour;
    LevelFourChange change;
  } kCases[] = {
      {UsaChoice::kNone, 0, LevelFourChange::kKeep},
      {UsaChoice::kPut, 0, LevelFourChange::kPutUsa},
      {UsaChoice::kPut, 7, LevelFourChange::kKeep},
      {UsaChoice::kRemove, 0, LevelFourChange::kClear},
      {UsaChoice::kRemove, 7, LevelFourChange::kClear},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.levelFour);
    EXPECT_EQ(LevelFourChangeOf(c.choice, c.levelFour), c.change);
  }
}

int32_t SlotOf(const std::string& record, int k) {
  const int low = kIndividualSlotOffsets[k - 1];
  return WordFromBytes(static_cast<uint8_t>(record[low]), static_cast<uint8_t>(record[low + 1]));
}

// One record of the individual pass with the county term added in level 2
// and "USA" put into level four: Smith in slot 1, Cook in slot 7 with Ill
// in slot 8 after it. The codes stand in for what the runner works out.
class RewriteRecordTest : public ::testing::Test {
 protected:
  RewriteRecordTest()
      : names_(OldNameFile({"Cook", "Ill", "Smith"}), "NAME2.DAT", 5),
        options_(Options("1 5", "222", "   ")),
        rules_(IndividualSlotRules(options_)),
        classes_(rules_),
        edits_(options_, names_),
        record_(Individual({{1, 4}, {7, 2}, {8, 3}})) {
    outcomes_.push_back({.node = 11, .changed = true, .tallyCount = 1, .tallies = {&cook_}});
    outcomes_.push_back({.node = 12, .usa = true, .counted = true});
  }

  // Slot 1: node 10, counted when `smith_counted`; slot 7: the edited
  // Cook; slot 8: Ill, counted, which marks its place; a failure at slot
  // `failing`.
  bool Rewrite(int failing, int32_t* highest, bool smith_counted = true) {
    *highest = 0;
    return RewriteRecord<PassKind<IndividualRecord>>(
        rules_, classes_, edits_, outcomes_, reinterpret_cast<uint8_t*>(record_.data()), *highest,
        [&](int edit_class, int k, int32_t old_record, int32_t next) {
          seen_[k] = {edit_class, old_record, next};
          if (k == failing) return SlotCode::kNotMet;
          return k == 1 ? SlotCode::OfNode(10, smith_counted) : SlotCode::OfOutcome(k == 7 ? 0 : 1);
        },
        [&](EditTally* tally) { ++notes_[tally]; },
        [&](int32_t old_record, int) { ++kept_[old_record]; });
  }

  struct Seen {
    int editClass;
    int32_t oldRecord, next;
  };
  class OldNameFile names_;  // the class, which the fixture's function of that name hides
  RunOptions options_;
  SlotRules rules_;
  SlotClasses classes_;
  PlaceEdits edits_;
  std::string record_;
  EditTally cook_;
  std::vector<SlotOutcome> outcomes_;
  std::map<int, Seen> seen_;
  std::map<EditTally*, int> notes_;
  std::map<int32_t, int> kept_;  // by old record
};

TEST_F(RewriteRecordTest, RewritesEachSlotAndPutsUsaIntoAMarkedPlace) {
  const std::string before = record_;
  int32_t highest = 0;
  ASSERT_TRUE(Rewrite(0, &highest));
  EXPECT_EQ(SlotOf(record_, 1), 10);
  EXPECT_EQ(SlotOf(record_, 7), 11);
  EXPECT_EQ(SlotOf(record_, 8), 12);
  EXPECT_EQ(SlotOf(record_, 9), kUsaRecord);
  EXPECT_EQ(highest, 12);
  // Only the slots asked: every other byte as it was.
  std::string rest = record_, rest_before = before;
  for (int k : {1, 7, 8, 9}) {
    for (int i : {0, 1})
      rest[kIndividualSlotOffsets[k - 1] + i] = rest_before[kIndividualSlotOffsets[k - 1] + i] = 0;
  }
  EXPECT_EQ(rest, rest_before);
  // Slot 7's class took the verdict on Ill, still the old pointer then.
  EXPECT_EQ(seen_[7].next, 3);
  EXPECT_EQ(VerdictOfClass(seen_[7].editClass), PlaceVerdict::kUnitedStates);
  EXPECT_EQ(seen_.size(), 3u);
  const std::map<EditTally*, int> notes = {{&cook_, 1}, {nullptr, 1}};
  EXPECT_EQ(notes_, notes);
  // Smith and Ill kept their text; Cook was edited.
  const std::map<int32_t, int> kept = {{4, 1}, {3, 1}};
  EXPECT_EQ(kept_, kept);
}

// A name with no twin can share its node with no other old name: its
// uses are not counted, though its slot is rewritten all the same.
TEST_F(RewriteRecordTest, CountsOnlyTheKeptNamesMarkedCounted) {
  int32_t highest = 0;
  ASSERT_TRUE(Rewrite(0, &highest, /*smith_counted=*/false));
  EXPECT_EQ(SlotOf(record_, 1), 10);
  const std::map<int32_t, int> kept = {{3, 1}};
  EXPECT_EQ(kept_, kept);
}

TEST_F(RewriteRecordTest, StopsAtTheSlotThatFails) {
  const std::string before = record_;
  int32_t highest = 0;
  EXPECT_FALSE(Rewrite(8, &highest));
  EXPECT_EQ(SlotOf(record_, 1), 10);
  EXPECT_EQ(SlotOf(record_, 7), 11);
  EXPECT_EQ(SlotOf(record_, 8), 3);
  EXPECT_EQ(SlotOf(record_, 9), 0);
  EXPECT_EQ(notes_.count(nullptr), 0u);
}

// With "USA" taken out of level four, the mark comes from level four
// itself; a later slot of the same record that meets a new pair adds an
// outcome, and the table of outcomes may move: the mark must still name
// its outcome. (The sanitizers' build sees a mark that points into the
// table's old memory.)
TEST(PassRulesTest, AnOutcomeAddedLaterInTheRecordKeepsTheMark) {
  class OldNameFile names(OldNameFile({"USA", "Smith"}), "NAME2.DAT", 4);
  const RunOptions options = Options("  6", "   ", "   ");
  const SlotRules rules = IndividualSlotRules(options);
  const SlotClasses classes(rules);
  const PlaceEdits edits(options, names);
  EditTally removed;
  std::vector<SlotOutcome> outcomes = {{.node = 5, .usa = true, .removal = &removed}};
  outcomes.shrink_to_fit();
  // USA in level four of the birth place, Smith in slot 10 after it.
  std::string record = Individual({{9, 2}, {10, 3}});
  std::map<EditTally*, int> notes;
  int32_t highest = 0;
  ASSERT_TRUE(RewriteRecord<PassKind<IndividualRecord>>(
      rules, classes, edits, outcomes, reinterpret_cast<uint8_t*>(record.data()), highest,
      [&](int, int k, int32_t, int32_t) {
        if (k == 9) return SlotCode::OfOutcome(0);
        // A pair met for the first time: its outcome is added.
        for (int i = 0; i < 64; ++i) outcomes.push_back({.node = 6});
        return SlotCode::OfNode(6);
      },
      [&](EditTally* tally) { ++notes[tally]; }, [](int32_t, int) {}));
  EXPECT_EQ(SlotOf(record, 9), 0);
  EXPECT_EQ(SlotOf(record, 10), 6);
  const std::map<EditTally*, int> expected = {{&removed, 1}};
  EXPECT_EQ(notes, expected);
}

}  // namespace
}  // namespace vortanelle
