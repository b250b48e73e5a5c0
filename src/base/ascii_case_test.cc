/*
 * Pins the a-to-z rule on single characters, on integer key codes, and on whole texts and their
 * comparison.
 */
#include "base/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace vortanelle {
namespace {

// The edges of the two letter ranges, and bytes that a locale-aware
// upper-casing would change.
TEST(AsciiCaseTest, ChangesOnlyTheLettersAToZ) {
  struct Case {
    char in;
    char out;
  } const cases[] = {
      {'a', 'A'}, {'z', 'Z'}, {'m', 'M'},       {'A', 'A'},       {'Z', 'Z'},
      {'`', '`'}, {'{', '{'}, {'@', '@'},       {'[', '['},       {'\0', '\0'},
      {'1', '1'}, {' ', ' '}, {'\xE4', '\xE4'}, {'\x81', '\x81'}, {'\xFF', '\xFF'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.in));
    EXPECT_EQ(UpperCaseChar(c.in), c.out);
    // As a signed char 0xE4 is -28, as an unsigned char 228; neither lies between 'a' and 'z', so
    // both forms must come back unchanged.
    EXPECT_EQ(UpperCaseChar(static_cast<unsigned char>(c.in)), static_cast<unsigned char>(c.out));
  }
}

TEST(AsciiCaseTest, KeyCodesOutsideTheLettersAreUnchanged) {
  EXPECT_EQ(UpperCaseChar(int{'q'}), int{'Q'});
  EXPECT_EQ(UpperCaseChar(int{'Q'}), int{'Q'});
  EXPECT_EQ(UpperCaseChar(0), 0);
  EXPECT_EQ(UpperCaseChar(27), 27);
  // 256 + 'q' is 369, whose low byte alone is 'q'; narrowing the code to a char before the range
  // test would break this.
  EXPECT_EQ(UpperCaseChar(256 + 'q'), 256 + 'q');
  EXPECT_EQ(UpperCaseChar(-1), -1);
}

TEST(AsciiCaseTest, TextsAreUpperCasedAndComparedByteForByte) {
  // The explicit length 12 carries the text past its embedded NUL.
  EXPECT_EQ(UpperCased(std::string("alpha.dat\0x\xE4", 12)), std::string("ALPHA.DAT\0X\xE4", 12));
  EXPECT_EQ(UpperCased(""), "");
  EXPECT_TRUE(SameIgnoringCase("Alpha.Dat", "ALPHA.DAT"));
  EXPECT_TRUE(SameIgnoringCase("", ""));
  EXPECT_FALSE(SameIgnoringCase("ALPHA.DAT", "ALPHA.DA"));
  EXPECT_FALSE(SameIgnoringCase("\xE4", "\xC4"));
  // '@' (0x40) and '`' (0x60) differ by 0x20, as the two cases of a letter do, so masking that bit
  // would match them.
  EXPECT_FALSE(SameIgnoringCase("a@", "a`"));
}

}  // namespace
}  // namespace vortanelle
