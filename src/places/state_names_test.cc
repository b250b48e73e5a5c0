/*
 * Checks PostalCodeToState and the padding helper PadNameField, which it calls after storing a
 * name. ExpectStates runs tables of code and expected field, while the tests on leftovers build
 * their 17 characters directly. Comparisons are of whole strings, so both the length and the NULs
 * count.
 */
#include "places/state_names.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vortanelle {
namespace {

using std::string_literals::operator""s;

NameField Field(std::string_view text) { return MakeNameField(text); }

// Nothing is added to expected before the comparison, so a case must spell out its padding or
// build it with Field.
struct StateCase {
  std::string input;     // padded with NUL to 17 positions
  std::string expected;  // exactly as given back
};

void ExpectStates(std::initializer_list<StateCase> cases) {
  for (const StateCase& c : cases) {
    SCOPED_TRACE("input '" + c.input + "'");
    NameField text = Field(c.input);
    PostalCodeToState(text);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(PostalCodeToStateTest, CodeInAnyCaseGivesTheName) {
  ExpectStates({{"NY", "New York\0\0\0\0\0\0\0\0\0"s},
                {"ny", "New York\0\0\0\0\0\0\0\0\0"s},
                {"Ny", "New York\0\0\0\0\0\0\0\0\0"s},
                {"nY", "New York\0\0\0\0\0\0\0\0\0"s},
                {"BC", "British Columbia\0"s},
                {"AB", Field("Alberta")},
                {"PQ", Field("Quebec")},
                {"NF", Field("Newfoundland")},
                {"CZ", Field("Canal Zone")},
                {"al", Field("Alabama")},
                {"yt", Field("Yukon")}});
}

// The expected names are 20, 21 and 20 characters long and carry no NUL, which shows that the
// editor does not cut them to the field's 17.
TEST(PostalCodeToStateTest, LongNamesAreGivenWhole) {
  ExpectStates({{"DC", "District of Columbia"},
                {"NT", "Northwest Territories"},
                {"PE", "Prince Edward Island"}});
}

// These fail at different steps. "NYC" and "NY." have a character at position 3 and are turned
// away at once, while "XX", "QC" and "N" pass that test and then match no row.
TEST(PostalCodeToStateTest, OtherTextsAreUnchanged) {
  const std::string kInputs[] = {
      "NYC",
      "N.Y.",
      "NY.",
      "New York",
      "ny.",
      "N",
      "XX",
      "QC",
      "",
      // A blank at position 3 makes it a three-character text.
      "NY ",
  };
  for (const std::string& input : kInputs) {
    SCOPED_TRACE("input '" + input + "'");
    NameField text = Field(input);
    PostalCodeToState(text);
    EXPECT_EQ(text, Field(input));
  }
}

// "NY", a NUL and the letters A to N fill all 17 positions. None of those letters may remain after
// the 8 characters of "New York".
TEST(PostalCodeToStateTest, PositionsAfterTheThirdAreReplaced) {
  NameField text = "NY\0ABCDEFGHIJKLMN"s;
  PostalCodeToState(text);
  EXPECT_EQ(text, "New York\0\0\0\0\0\0\0\0\0"s);
}

TEST(PostalCodeToStateTest, UnknownCodeKeepsItsLeftovers) {
  NameField text = "xx\0ABCDEFGHIJKLMN"s;
  PostalCodeToState(text);
  EXPECT_EQ(text, "xx\0ABCDEFGHIJKLMN"s);
}

// The cases lie on both sides of the limit: 16 characters gain one NUL, 17 gain none, and longer
// texts are returned uncut.
TEST(PadNameFieldTest, PadsWithNulToSeventeen) {
  const StateCase kCases[] = {
      {"", std::string(17, '\0')},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP\0"s},
      {"Ohio", "Ohio\0\0\0\0\0\0\0\0\0\0\0\0\0"s},
      {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ"},
      {"District of Columbia", "District of Columbia"},
      {"Northwest Territories", "Northwest Territories"},
  };
  for (const StateCase& c : kCases) {
    SCOPED_TRACE("input '" + c.input + "'");
    NameField text = c.input;
    PadNameField(text);
    EXPECT_EQ(text, c.expected);
  }
}

}  // namespace
}  // namespace vortanelle
