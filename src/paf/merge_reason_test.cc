#include "paf/merge_reason.h"

#include <gtest/gtest.h>

#include <string>

namespace vortanelle {
namespace {

using namespace std::string_literals;

// Pairs of texts as a rebuild reads them, the fewest steps that make them
// one, and the words the user reads for those steps.
TEST(MergeReasonTest, FewestStepsThatMakeTwoTextsOne) {
  struct Case {
    std::string a, b;
    unsigned steps;
    const char* reason;
  };
  const Case cases[] = {
      {"Dupont", "Dupont", 0, "the same text"},
      {"Smith", "SMITH", kIgnoreCase, "equal but for letter case"},
      {"Ames\0junk"s, "Ames", kDropAfterEnd, "equal once the bytes after the end are dropped"},
      {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPR", kCutTo16, "equal once cut to 16 characters"},
      {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP", kCutTo16, "equal once cut to 16 characters"},
      {"Ames\0x"s, "AMES", kDropAfterEnd | kIgnoreCase,
       "equal but for letter case once the bytes after the end are dropped"},
      {"abcdefghijklmnopQ", "ABCDEFGHIJKLMNOPR", kCutTo16 | kIgnoreCase,
       "equal but for letter case once cut to 16 characters"},
      {"Cook\0a"s, "COOK\0b"s, kDropAfterEnd | kIgnoreCase,
       "equal but for letter case once the bytes after the end are dropped"},
      // Bytes above 127 keep their case; texts that stay apart get every step.
      {"\x82mile", "\x90MILE", kDropAfterEnd | kCutTo16 | kIgnoreCase,
       "equal but for letter case once the bytes after the end are dropped and cut to 16 "
       "characters"},
      // A text padded with NUL reads as the shorter one.
      {"Ohio\0\0\0"s, "Ohio", 0, "the same text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(MergeSteps(c.a, c.b), c.steps);
    EXPECT_EQ(MergeSteps(c.b, c.a), c.steps);
    EXPECT_EQ(MergeReason(c.steps), c.reason);
  }
  // No two texts of at most 17 positions need just these two steps, but
  // the words are there for them.
  EXPECT_EQ(MergeReason(kDropAfterEnd | kCutTo16),
            "equal once the bytes after the end are dropped and cut to 16 characters");
}

}  // namespace
}  // namespace vortanelle
