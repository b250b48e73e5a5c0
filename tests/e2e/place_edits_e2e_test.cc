// The built program run with each menu choice on a small database whose
// results are worked out by hand: the texts each slot must point to, in
// the order they reach the new name file, and the level-four pointers
// that the "USA" choices set. The expected name file is built from that
// arrival order by a node-by-node walk.
#include <gtest/gtest.h>

#include "support/binary_run.h"
#include "support/paf_fixture.h"
#include "support/run_choices.h"
#include "support/temp_dir.h"
#include "support/walked_tree.h"

namespace vortanelle {
namespace {

// Old name records 2 to 12.
const std::vector<std::string> kOldNames = {"Chicago",        "Cook",      "Ill",   "USA",
                                            "Orleans Parish", "Louisiana", "Kent",  "England",
                                            "Cook Co.",       "NY",        "Unused"};

// Birth: Chicago, Cook, Ill, USA. Death: Chicago, Orleans Parish,
// Louisiana, no level four. Burial: Kent (level 2), England (level 3).
// Christening: Cook Co., NY, USA. Marriage: Chicago, Cook, Ill.
const std::string kIndividuals = Records({
    IndividualHeader(),
    Individual({{6, 2}, {7, 3}, {8, 4}, {9, 5}}),
    Individual({{14, 2}, {15, 6}, {16, 7}}),
    Individual({{19, 8}, {20, 9}}),
    Individual({{11, 10}, {12, 11}, {13, 5}}),
});
const std::string kMarriages = Records({MarriageHeader(), Marriage({{1, 2}, {2, 3}, {3, 4}})});

struct Case {
  std::string name;
  std::string menu_keys;  // up to and including 7
  bool usa_preset;
  // New texts in the order they first reach the new name file.
  std::vector<std::string> arrivals;
  // The new record numbers of each record's slots (slot, value).
  std::vector<Slots> people;
  Slots marriage;
};

// Counties are answered as level 2 and states as level 3 throughout.
const std::vector<Case> kCases = {
    {"plain",
     "7",
     false,
     {"Chicago", "Cook", "Ill", "USA", "Orleans Parish", "Louisiana", "Kent", "England", "Cook Co.",
      "NY"},
     {{{6, 2}, {7, 3}, {8, 4}, {9, 5}},
      {{14, 2}, {15, 6}, {16, 7}},
      {{19, 8}, {20, 9}},
      {{11, 10}, {12, 11}, {13, 5}}},
     {{1, 2}, {2, 3}, {3, 4}}},
    // Cook and the marriage's Cook lie in Illinois; Orleans in Louisiana;
    // Kent lies in England and stays; Cook Co. has its term already.
    {"1 add county terms",
     "12227",
     false,
     {"Chicago", "Cook Co.", "Ill", "USA", "Orleans Par.", "Louisiana", "Kent", "England", "NY"},
     {{{6, 2}, {7, 3}, {8, 4}, {9, 5}},
      {{14, 2}, {15, 6}, {16, 7}},
      {{19, 8}, {20, 9}},
      {{11, 3}, {12, 10}, {13, 5}}},
     {{1, 2}, {2, 3}, {3, 4}}},
    {"2 delete county terms",
     "22227",
     false,
     {"Chicago", "Cook", "Ill", "USA", "Orleans", "Louisiana", "Kent", "England", "NY"},
     {{{6, 2}, {7, 3}, {8, 4}, {9, 5}},
      {{14, 2}, {15, 6}, {16, 7}},
      {{19, 8}, {20, 9}},
      {{11, 3}, {12, 10}, {13, 5}}},
     {{1, 2}, {2, 3}, {3, 4}}},
    // A bare code such as NY is no state name to shorten.
    {"3 state names to codes",
     "33337",
     false,
     {"Chicago", "Cook", "IL", "USA", "Orleans Parish", "LA", "Kent", "England", "Cook Co.", "NY"},
     {{{6, 2}, {7, 3}, {8, 4}, {9, 5}},
      {{14, 2}, {15, 6}, {16, 7}},
      {{19, 8}, {20, 9}},
      {{11, 10}, {12, 11}, {13, 5}}},
     {{1, 2}, {2, 3}, {3, 4}}},
    {"4 codes to state names",
     "43337",
     false,
     {"Chicago", "Cook", "Ill", "USA", "Orleans Parish", "Louisiana", "Kent", "England", "Cook Co.",
      "New York"},
     {{{6, 2}, {7, 3}, {8, 4}, {9, 5}},
      {{14, 2}, {15, 6}, {16, 7}},
      {{19, 8}, {20, 9}},
      {{11, 10}, {12, 11}, {13, 5}}},
     {{1, 2}, {2, 3}, {3, 4}}},
    // Ill, Louisiana and NY are United States places: an empty level four
    // gets the preset record 2; England's place is left alone.
    {"5 put USA in level four",
     "57",
     true,
     {"Chicago", "Cook", "Ill", "Orleans Parish", "Louisiana", "Kent", "England", "Cook Co.", "NY"},
     {{{6, 3}, {7, 4}, {8, 5}, {9, 2}},
      {{14, 3}, {15, 6}, {16, 7}, {17, 2}},
      {{19, 8}, {20, 9}},
      {{11, 10}, {12, 11}, {13, 2}}},
     {{1, 3}, {2, 4}, {3, 5}, {4, 2}}},
    // USA leaves level four, yet stays in the name file.
    {"6 take USA out of level four",
     "67",
     false,
     {"Chicago", "Cook", "Ill", "USA", "Orleans Parish", "Louisiana", "Kent", "England", "Cook Co.",
      "NY"},
     {{{6, 2}, {7, 3}, {8, 4}},
      {{14, 2}, {15, 6}, {16, 7}},
      {{19, 8}, {20, 9}},
      {{11, 10}, {12, 11}}},
     {{1, 2}, {2, 3}, {3, 4}}},
    {"1, 3 and 5 together",
     "1222"
     "3333"
     "5"
     "7",
     true,
     {"Chicago", "Cook Co.", "IL", "Orleans Par.", "LA", "Kent", "England", "NY"},
     {{{6, 3}, {7, 4}, {8, 5}, {9, 2}},
      {{14, 3}, {15, 6}, {16, 7}, {17, 2}},
      {{19, 8}, {20, 9}},
      {{11, 4}, {12, 10}, {13, 2}}},
     {{1, 3}, {2, 4}, {3, 5}, {4, 2}}},
    {"2, 4 and 6 together",
     "2222"
     "4333"
     "6"
     "7",
     false,
     {"Chicago", "Cook", "Ill", "USA", "Orleans", "Louisiana", "Kent", "England", "New York"},
     {{{6, 2}, {7, 3}, {8, 4}},
      {{14, 2}, {15, 6}, {16, 7}},
      {{19, 8}, {20, 9}},
      {{11, 3}, {12, 10}}},
     {{1, 2}, {2, 3}, {3, 4}}},
};

TEST(PlaceEditsEndToEndTest, EachChoiceGivesTheHandWorkedFiles) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir db;
    WriteFileBytes(db.path() + "/NAME2.DAT", OldNameFile(kOldNames));
    WriteFileBytes(db.path() + "/INDIV2.DAT", kIndividuals);
    WriteFileBytes(db.path() + "/MARR2.DAT", kMarriages);
    BinaryResult run = RunBinary(VORTANELLE_BINARY, KeysToMenu(db.path()) + c.menu_keys + "\n");
    ASSERT_EQ(run.exit_status, 0) << run.output;

    std::vector<std::string> people = {IndividualHeader()};
    for (const Slots& slots : c.people) people.push_back(Individual(slots));
    auto files = DirectoryFiles(db.path());
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(files["NAME2.DAT"], ExpectedNameFile(c.usa_preset, c.arrivals));
    EXPECT_EQ(files["INDIV2.DAT"], Records(people));
    EXPECT_EQ(files["MARR2.DAT"], Records({MarriageHeader(), Marriage(c.marriage)}));
  }
}

}  // namespace
}  // namespace vortanelle
