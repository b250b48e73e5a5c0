#include "rebuild/place_edits.h"

#include <gtest/gtest.h>

#include <set>

#include "console/virtual_console.h"
#include "files/memory_file_system.h"
#include "rebuild/rebuild.h"
#include "support/paf_fixture.h"
#include "support/run_choices.h"
#include "support/test_clock.h"

namespace vortanelle {
namespace {

using SlotSet = std::set<int>;

SlotSet Marked(const std::array<bool, kIndividualSlotCount + 1>& slots) {
  SlotSet set;
  for (size_t k = 0; k < slots.size(); ++k) {
    if (slots[k]) set.insert(static_cast<int>(k));
  }
  return set;
}

SlotSet UsaSlots(const SlotRules& rules) {
  SlotSet set;
  for (size_t k = 0; k < rules.usaMark.size(); ++k) {
    if (rules.usaMark[k] != kNoPlace) set.insert(static_cast<int>(k));
  }
  return set;
}

RunOptions Options(std::string choices, std::string county, std::string state) {
  return OptionsOfKeys(choices + county + state);
}

TEST(PlaceEditsTest, SlotsEditedForEachCombinationOfAnswers) {
  struct Case {
    std::string name;
    RunOptions options;
    SlotSet county, state, usa;        // individual pass
    SlotSet m_county, m_state, m_usa;  // marriage pass
  };
  const std::vector<Case> cases = {
      {"nothing chosen, answers kept", Options("   ", "233", "344"), {}, {}, {}, {}, {}, {}},
      {"add county, mixed levels",
       Options("1  ", "232", "   "),
       {7, 15, 12, 19},
       {},
       {},
       {2},
       {},
       {}},
      {"delete county, same slots",
       Options("2  ", "232", "   "),
       {7, 15, 12, 19},
       {},
       {},
       {2},
       {},
       {}},
      {"county level three, christening two",
       Options("1  ", "323", "   "),
       {8, 16, 11, 20},
       {},
       {},
       {3},
       {},
       {}},
      {"state four for birth & death only",
       Options(" 3 ", "   ", "433"),
       {},
       {9, 13, 17, 21},
       {},
       {},
       {4},
       {}},
      {"state three everywhere",
       Options(" 4 ", "   ", "333"),
       {},
       {8, 12, 16, 20},
       {},
       {},
       {3},
       {}},
      {"state three and a four elsewhere",
       Options(" 3 ", "   ", "343"),
       {},
       {8, 12, 16, 20, 9, 13, 17, 21},
       {},
       {},
       {3},
       {}},
      {"usa in", Options("  5", "   ", "   "), {}, {}, {8, 12, 16, 20}, {}, {}, {3}},
      {"usa out", Options("  6", "   ", "   "), {}, {}, {9, 13, 17, 21}, {}, {}, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlotRules person = IndividualSlotRules(c.options);
    EXPECT_EQ(Marked(person.county), c.county);
    EXPECT_EQ(Marked(person.state), c.state);
    EXPECT_EQ(UsaSlots(person), c.usa);
    SlotRules marriage = MarriageSlotRules(c.options);
    EXPECT_EQ(Marked(marriage.county), c.m_county);
    EXPECT_EQ(Marked(marriage.state), c.m_state);
    EXPECT_EQ(UsaSlots(marriage), c.m_usa);
  }
}

TEST(PlaceEditsTest, NamesAndOtherSlotsAreNeverEdited) {
  for (std::string choices : {"135", "246"}) {
    for (std::string levels : {"222", "333"}) {
      SlotRules person = IndividualSlotRules(Options(choices, levels, "344"));
      SlotRules marriage = MarriageSlotRules(Options(choices, levels, "344"));
      for (int k : {1, 2, 3, 4, 5, 6, 10, 14, 18, 22, 23, 24}) {
        EXPECT_FALSE(person.county[k] || person.state[k] || person.usaMark[k] != kNoPlace) << k;
      }
      EXPECT_FALSE(marriage.county[5] || marriage.state[5] || marriage.usaMark[5] != kNoPlace);
    }
  }
}

// Runs a one-person database through the rebuild with the given options
// and gives the new name file's texts by slot.
struct EditRun {
  MemoryFileSystem fs;
  VirtualConsole console;
  TestClock clock;
  RebuildReport report;

  EditRun(const std::vector<std::string>& names, std::string individuals,
          std::string marriages = "") {
    fs.SetFile("/db/NAME2.DAT", OldNameFile(names));
    fs.SetFile("/db/INDIV2.DAT", std::move(individuals));
    fs.SetFile("/db/MARR2.DAT", std::move(marriages));
  }
  void Run(const RunOptions& options) {
    ASSERT_TRUE(RebuildDatabase(console, fs, "/db/", options, clock, &report).ok());
  }
  int32_t Slot(int rin, int k) {
    IndividualRecord r;
    std::string bytes = fs.FileBytes("/db/INDIV2.DAT").substr(rin * 92, 92);
    std::copy(bytes.begin(), bytes.end(), r.bytes.begin());
    return GetIndividualSlot(k, r).value;
  }
  int32_t MarriageSlot(int mrin, int k) {
    MarriageRecord r;
    std::string bytes = fs.FileBytes("/db/MARR2.DAT").substr(mrin * 28, 28);
    std::copy(bytes.begin(), bytes.end(), r.bytes.begin());
    return GetMarriageSlot(k, r).value;
  }
  // The text of a node of the new name file, up to its first NUL.
  std::string Text(int32_t record) {
    std::string node = fs.FileBytes("/db/NAME2.DAT").substr(record * 21 + 2, 17);
    return node.substr(0, node.find('\0'));
  }
  std::string TextOf(int rin, int k) { return Text(Slot(rin, k)); }
};

TEST(PlaceEditsTest, CountyEditReadsTheOldTextOfTheNextSlot) {
  // Names: 2 Cook, 3 Ill, 4 Orleans, 5 La, 6 Kent.
  const std::vector<std::string> names = {"Cook", "Ill", "Orleans", "La", "Kent"};
  EditRun run(names, Records({IndividualHeader(),
                              Individual({{7, 2}, {8, 3}, {15, 4}, {16, 5}, {19, 2}})}));
  // States to codes too: slot 8 becomes IL, yet slot 7 is classified by
  // the old text Ill. Slot 20 (burial level 3) holds 0: Cook stays Cook.
  run.Run(Options("13 ", "222", "333"));
  EXPECT_EQ(run.TextOf(1, 7), "Cook Co.");
  EXPECT_EQ(run.TextOf(1, 8), "IL");
  EXPECT_EQ(run.TextOf(1, 15), "Orleans Par.");
  EXPECT_EQ(run.TextOf(1, 16), "La");  // a bare code is no state name
  EXPECT_EQ(run.TextOf(1, 19), "Cook");
}

TEST(PlaceEditsTest, StateEditWorksOnTheResultOfTheCountyEdit) {
  // Birth place with county and state both in level 3: slot 8 gets the
  // county edit (classified by slot 9, Illinois) and then the state edit.
  EditRun run({"Kansas", "Illinois"}, Records({IndividualHeader(), Individual({{8, 2}, {9, 3}})}));
  run.Run(Options("13 ", "333", "333"));
  // 'Kansas' + " Co." still holds the pattern of Kansas.
  EXPECT_EQ(run.TextOf(1, 8), "KS");
  EXPECT_EQ(run.TextOf(1, 9), "Illinois");
}

TEST(PlaceEditsTest, UsaChoicesSetAndClearLevelFour) {
  // Names: 2 Illinois, 3 England, 4 USA, 5 usa, 6 Kent.
  const std::vector<std::string> names = {"Illinois", "England", "USA", "usa", "Kent"};
  const std::string people = Records({
      IndividualHeader(),
      // birth: Illinois, level four empty; christening: Kent / England;
      // death: level three empty, level four empty.
      Individual({{8, 2}, {12, 6}, {13, 3}}),
      // The next record has no mark of its own.
      Individual({{9, 3}}),
      // burial level four USA; then death level four usa, which is not
      // marked and maps to the same node.
      Individual({{21, 4}}),
      Individual({{17, 5}}),
  });
  {
    EditRun run(names, people);
    run.Run(Options("  5", "   ", "   "));
    EXPECT_EQ(run.Slot(1, 9), kUsaRecord);
    EXPECT_EQ(run.TextOf(1, 13), "England");  // Kent is a piece of KENTUCKY
    EXPECT_EQ(run.Slot(1, 17), 0);
    EXPECT_EQ(run.TextOf(2, 9), "England");
  }
  {
    EditRun run(names, people);
    run.Run(Options("  6", "   ", "   "));
    EXPECT_EQ(run.Slot(3, 21), 0);
    // The USA text was still carried into the new tree.
    EXPECT_EQ(run.TextOf(4, 17), "USA");
  }
}

TEST(PlaceEditsTest, MarriagePassUsesTheBirthAndDeathAnswers) {
  EditRun run(
      {"Cook", "Ill", "USA"}, Records({IndividualHeader()}),
      Records({MarriageHeader(), Marriage({{2, 2}, {3, 2}, {4, 3}}), Marriage({{3, 3}, {4, 4}})}));
  // Counties in level 3 for birth & death, 2 for christening: only slot 3.
  run.Run(Options("1 6", "322", "   "));
  EXPECT_EQ(run.Text(run.MarriageSlot(1, 2)), "Cook");
  EXPECT_EQ(run.Text(run.MarriageSlot(1, 3)), "Cook Co.");
  EXPECT_EQ(run.MarriageSlot(2, 4), 0);
}

}  // namespace
}  // namespace vortanelle
