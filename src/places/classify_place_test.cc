/*
 * Runs tables of name fields through ClassifyPlaceText and checks the verdicts of both modes for
 * each row. A row gives the field text, then the county verdict, then the plain one; the two
 * differ just where a county test overrides the result of the state text search. That search looks
 * for the field's text inside the state texts, so a piece of a state name counts as well.
 */
#include "places/classify_place.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vortanelle {
namespace {

using std::string_literals::operator""s;

constexpr PlaceVerdict kS = PlaceVerdict::kUnitedStates;
constexpr PlaceVerdict kP = PlaceVerdict::kLouisiana;
constexpr PlaceVerdict kN = PlaceVerdict::kNone;

struct ClassifyCase {
  std::string field;  // padded with NUL to 17 positions
  PlaceVerdict county;
  PlaceVerdict plain;
};

void ExpectVerdicts(const ClassifyCase& c) {
  const NameField field = MakeNameField(c.field);
  SCOPED_TRACE("field '" + c.field + "'");
  EXPECT_EQ(static_cast<char>(ClassifyPlaceText(field, PlaceMode::kCounty)),
            static_cast<char>(c.county));
  EXPECT_EQ(static_cast<char>(ClassifyPlaceText(field, PlaceMode::kPlain)),
            static_cast<char>(c.plain));
}

TEST(ClassifyPlaceTextTest, StatesInFullOrAbbreviatedAreUnitedStates) {
  // "Ill" becomes ILL, a piece of ILLINOIS. "AK." stays 'S' in county mode because a full stop,
  // not NUL, stands at position 3 and the two-letter test for Alaska fails.
  const ClassifyCase kCases[] = {
      {"ILLINOIS", kS, kS},   {"illinois", kS, kS}, {"Ill", kS, kS},       {"IL", kS, kS},
      {"TX", kS, kS},         {"Tex", kS, kS},      {"Penna", kS, kS},     {"W. VA", kS, kS},
      {"NEW MEXICO", kS, kS}, {"NEW YORK", kS, kS}, {"HAMPSHIRE", kS, kS}, {"ALABAMA ", kS, kS},
      {"D.C.", kS, kS},       {"P.R.", kS, kS},     {"AK.", kS, kS},       {"LA.", kS, kS},
      {"CAROLINA", kS, kS},   {"NEW", kS, kS},
  };
  for (const ClassifyCase& c : kCases) ExpectVerdicts(c);
}

TEST(ClassifyPlaceTextTest, OtherPlacesAreNone) {
  // The whole field text must occur in a state text, so KANSAS CITY fails although it holds a
  // state's name.
  const ClassifyCase kCases[] = {
      {"Cook", kN, kN},        {"ENGLAND", kN, kN}, {"CANADA", kN, kN},
      {"KANSAS CITY", kN, kN}, {"QUEBEC", kN, kN},  {"USA", kN, kN},
  };
  for (const ClassifyCase& c : kCases) ExpectVerdicts(c);
}

TEST(ClassifyPlaceTextTest, ExclusionListsRemoveWholeWords) {
  // ON occurs in CONNECTICUT and AB in ALABAMA, so the search alone would give 'S'; the exclusion
  // lists are applied last, in both modes, and turn that into 'N'.
  const ClassifyCase kCases[] = {
      {"YORK", kN, kN},    {"JERSEY", kN, kN}, {"MEXICO", kN, kN},
      {"ONTARIO", kN, kN}, {"ON", kN, kN},     {"AB", kN, kN},
      {"NS", kN, kN},      {"IS", kN, kN},     {"NOVA SCOTIA", kN, kN},
      {"ALBERTA", kN, kN}, {"york", kN, kN},   {"PRINCE EDWARD IS", kN, kN},
  };
  for (const ClassifyCase& c : kCases) ExpectVerdicts(c);
}

TEST(ClassifyPlaceTextTest, LouisianaIsParishInCountyModeOnly) {
  const ClassifyCase kCases[] = {
      {"LOUISIANA", kP, kS},
      {"LA", kP, kS},
      {"La", kP, kS},
      {"la", kP, kS},
      // Position 3 of the field is not NUL, so the two-letter test fails.
      {"LA.", kS, kS},
      {"LA ", kS, kS},
  };
  for (const ClassifyCase& c : kCases) ExpectVerdicts(c);
}

TEST(ClassifyPlaceTextTest, TerritoriesDistrictAndAlaskaGetNoCountyTerm) {
  // "GUA" contains GU, but its third position is not NUL, so only the test for pieces of GUAM
  // brings it to 'N'.
  const ClassifyCase kCases[] = {
      {"GUAM", kN, kS},
      {"GU", kN, kS},
      {"DC", kN, kS},
      {"PR", kN, kS},
      {"VI", kN, kS},
      {"AK", kN, kS},
      {"ALASKA", kN, kS},
      {"Alaska", kN, kS},
      {"PUERTO RICO", kN, kS},
      {"VIRGIN ISLANDS", kN, kS},
      {"DISTRICT OF COLU", kN, kS},
      // Pieces of "GUAM".
      {"A", kN, kS},
      {"UA", kN, kS},
      {"GUA", kN, kS},
  };
  for (const ClassifyCase& c : kCases) ExpectVerdicts(c);
}

TEST(ClassifyPlaceTextTest, RunTogetherFragmentsCount) {
  // YORKNORTH is not removed by the excluded word YORK, because exclusion compares the text with a
  // blank on either side.
  const ClassifyCase kCases[] = {
      {"DC.ME", kS, kS},
      {"GEORGIAHAWAII", kS, kS},
      {"PA.RI", kS, kS},
      {"MAINEMARYLAND", kS, kS},
      {"YORKNORTH", kS, kS},
      {"ISLANDSOUTH", kS, kS},
      {"ME.S.D.", kS, kS},
      // The state texts are searched one by one: ARIZONA ends text 1 and
      // ARKANSAS begins text 2.
      {"ARIZONA ARKANSAS", kN, kN},
  };
  for (const ClassifyCase& c : kCases) ExpectVerdicts(c);
}

TEST(ClassifyPlaceTextTest, EmptyWorkTextIsNone) {
  // Without the early return for an empty work text, these rows would give 'S', since an empty
  // pattern is found everywhere.
  const ClassifyCase kCases[] = {
      {"", kN, kN},
      {"\0ILLINOIS"s, kN, kN},
      {"   ", kN, kN},
      // No NUL in the 17 positions.
      {"ILLINOISILLINOISX", kN, kN},
  };
  for (const ClassifyCase& c : kCases) ExpectVerdicts(c);
}

TEST(ClassifyPlaceTextTest, CharactersAfterTheFirstNulAreIgnored) {
  // The s suffix keeps the characters after the NUL; a plain literal would end there and "LA\0XYZ"
  // would merely repeat the "LA" case.
  const ClassifyCase kCases[] = {
      {"IL\0COOK"s, kS, kS},
      {"COOK\0IL"s, kN, kN},
      {"LA\0XYZ"s, kP, kS},
      {"OHIO  \0NOVA"s, kS, kS},
  };
  for (const ClassifyCase& c : kCases) ExpectVerdicts(c);
}

}  // namespace
}  // namespace vortanelle
