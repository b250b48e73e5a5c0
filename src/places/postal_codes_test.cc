#include "places/postal_codes.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vortanelle {
namespace {

using std::string_literals::operator""s;

NameField Field(std::string_view text) { return MakeNameField(text); }

struct PostalCase {
  std::string input;  // padded with NUL to 17 positions
  std::string_view code;  // empty: the text is left unchanged
};

void ExpectCodes(std::initializer_list<PostalCase> cases) {
  for (const PostalCase& c : cases) {
    SCOPED_TRACE("input '" + c.input + "'");
    NameField text = Field(c.input);
    StateToPostalCode(text);
    EXPECT_EQ(text, c.code.empty() ? Field(c.input) : Field(c.code));
  }
}

TEST(StateToPostalCodeTest, CodeIsFollowedByFifteenNuls) {
  NameField text = Field("Illinois");
  StateToPostalCode(text);
  EXPECT_EQ(text, "IL\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"s);
}

TEST(StateToPostalCodeTest, NamesInAnyCaseAreRecognised) {
  ExpectCodes({{"Illinois", "IL"},
               {"illinois", "IL"},
               {"ILL", "IL"},
               {"Ill.", "IL"},
               {"IL.", "IL"},
               {"Pa.", "PA"},
               {"Penna", "PA"},
               {"Pennsylvania", "PA"},
               {"N.Y.", "NY"},
               {"New York City", "NY"},
               {"Colorado", "CO"},
               {"Ark.", "AR"},
               {"Arkansas", "AR"},
               {"Kansas", "KS"},
               {"Kansas City", "KS"},
               {"Washington", "WA"},
               {"Wash.", "WA"},
               {"Alberta", "AB"},
               {"Quebec", "PQ"},
               {"PQ.", "PQ"},
               // A pattern counts wherever it stands.
               {"cook county ill", "IL"}});
}

TEST(StateToPostalCodeTest, ShortOnlyPatternsNeedTheWholeText) {
  ExpectCodes({{"Cal", "CA"},
               {"CAL", "CA"},
               {"Calif.", "CA"},
               {"California", "CA"},
               {"Ca.", "CA"},
               {"Calhoun", ""},
               {"Co.", "CO"},
               {"CO.", "CO"},
               {"Cook Co.", ""},
               {"Adams Co.", ""},
               {"Co. Cork", ""},
               {"CO", ""},
               {"Colo.", ""}});
}

TEST(StateToPostalCodeTest, ShortOnlyTestLooksAtPositionFourAlone) {
  NameField text = Field("Co.\0\0\0X"s);
  StateToPostalCode(text);
  EXPECT_EQ(text, Field("CO"));
}

TEST(StateToPostalCodeTest, EarlierRowWins) {
  ExpectCodes({{"West Virginia", "WV"},
               {"W. Va.", "WV"},
               {"W. Va", "WV"},
               {"W.V.", "WV"},
               {"WV.", "WV"},
               {"Virginia", "VA"},
               {"Va.", "VA"},
               {"Texarkana", "AR"},
               {"Windsor", "IN"},
               {"Louisville", "IL"},
               {"St. Louis", "LA"},
               {"Hawthorne", "HI"},
               {"Del Norte", "DE"},
               {"Washington D.C.", "DC"},
               {"Okla", "OK"},
               {"Oklahoma", "OK"},
               {"Alabama", "AL"},
               {"Wisc", "WI"},
               {"N. Dak", "ND"}});
}

TEST(StateToPostalCodeTest, CodeWithStopCountsOnlyAsAWord) {
  ExpectCodes({{"Okla.", "OK"},
               {"Wisc.", "WI"},
               {"N. Dak.", "ND"},
               {"S. Dak.", "SD"},
               {"Cal.", ""},
               {"Ala.", ""},
               {"Mont.", ""},
               {"Ont.", ""},
               {"Kans.", ""},
               {"W.Va.", ""},
               {"Orleans Par.", ""},
               // After a blank, and a later occurrence counts too.
               {"X AL.", "AL"},
               {"Cal. AL.", "AL"},
               // A NUL is no word break.
               {"X\0AL."s, ""}});
}

TEST(StateToPostalCodeTest, UnknownTextsAreUnchanged) {
  ExpectCodes({{"PA", ""},
               {"NY", ""},
               {"NYC", ""},
               {"Alta.", ""},
               {"AB.", ""},
               {"Que.", ""},
               {"QC.", ""},
               {"P.Q.", ""},
               {"USA", ""},
               {"Canada", ""},
               {"", ""}});
}

TEST(StateToPostalCodeTest, LongNamesAreKnownByTheirBeginning) {
  ExpectCodes({{"District of Colu", "DC"},
               {"District of Colum", "DC"},
               {"Northwest Territ", "NT"},
               {"Prince Edward Is", "PE"}});
}

TEST(StateToPostalCodeTest, CharactersAfterTheFirstNulAreSearched) {
  ExpectCodes({{"X\0Ill"s, "IL"},
               {"Cook\0IOWA"s, "IA"},
               // No pattern spans the NUL.
               {"IL\0L"s, ""}});
}

TEST(StateToPostalCodeTest, UnchangedTextKeepsItsLeftovers) {
  NameField text = Field("Cook\0xyz"s);
  StateToPostalCode(text);
  EXPECT_EQ(text, "Cook\0xyz\0\0\0\0\0\0\0\0\0"s);
}

}  // namespace
}  // namespace vortanelle
