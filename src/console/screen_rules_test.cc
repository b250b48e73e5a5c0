#include "console/screen_rules.h"

#include <gtest/gtest.h>

namespace vortanelle {
namespace {

TEST(ScreenRulesTest, NeedsEightyByTheRowsTheScreensUse) {
  EXPECT_TRUE(LargeEnough({80, 24}));
  EXPECT_TRUE(LargeEnough({80, 25}));
  EXPECT_TRUE(LargeEnough({120, 40}));
  EXPECT_TRUE(LargeEnough({0, 0}));  // a terminal that does not say
  EXPECT_FALSE(LargeEnough({79, 24}));
  EXPECT_FALSE(LargeEnough({79, 25}));
  EXPECT_FALSE(LargeEnough({80, 23}));
  EXPECT_FALSE(LargeEnough({60, 20}));
}

TEST(ScreenRulesTest, RequestNamesTheSizeAndFitsTheTerminal) {
  std::vector<std::string> wide = SizeRequestLines({79, 40});
  ASSERT_EQ(wide.size(), 3u);
  std::string all;
  for (const std::string& line : SizeRequestLines({60, 20})) {
    EXPECT_LT(line.size(), 60u) << line;
    all += line + " ";
  }
  EXPECT_EQ(all,
            "VORTANELLE needs a terminal of at least 80 columns and 24 rows (this one is "
            "60x20). Make it larger and press Enter, or press Q to quit. ");
}

TEST(ScreenRulesTest, DumbOrMissingTermTakesNoSequences) {
  EXPECT_TRUE(TermTakesSequences("xterm-256color"));
  EXPECT_TRUE(TermTakesSequences("linux"));
  EXPECT_FALSE(TermTakesSequences("dumb"));
  EXPECT_FALSE(TermTakesSequences(""));
  EXPECT_FALSE(TermTakesSequences(nullptr));
}

}  // namespace
}  // namespace vortanelle
