#include "places/county_terms.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vortanelle {
namespace {

using std::string_literals::operator""s;

constexpr PlaceVerdict kS = PlaceVerdict::kUnitedStates;
constexpr PlaceVerdict kP = PlaceVerdict::kLouisiana;

NameField Field(std::string_view text) { return MakeNameField(text); }

struct TermCase {
  std::string input;     // padded with NUL to 17 positions
  std::string expected;  // likewise
};

using Editor = void (*)(NameField&, PlaceVerdict);

void ExpectEdits(Editor edit, PlaceVerdict verdict, std::initializer_list<TermCase> cases) {
  for (const TermCase& c : cases) {
    SCOPED_TRACE("input '" + c.input + "' verdict " + static_cast<char>(verdict));
    NameField text = Field(c.input);
    edit(text, verdict);
    EXPECT_EQ(text, Field(c.expected));
    EXPECT_EQ(text.size(), kNameFieldLength);
  }
}

TEST(AddCountyTermTest, CountyFormsBecomeCo) {
  ExpectEdits(AddCountyTerm, kS,
              {{"Cook", "Cook Co."},
               {"Cook Co", "Cook Co."},
               {"Cook CO", "Cook Co."},
               {"Cook CO.", "Cook Co."},
               {"Cook Co.", "Cook Co."},
               {"Cook Co,", "Cook Co."},
               {"Cook CO,", "Cook Co."},
               {"Cook County", "Cook Co."},
               {"Cook COUNTY", "Cook Co."},
               {"Cook Cty", "Cook Cty Co."},
               {"", " Co."}});
}

TEST(AddCountyTermTest, LongTextsAreCutToMakeRoom) {
  ExpectEdits(AddCountyTerm, kS,
              {{"Los Angeles", "Los Angeles Co."},
               {"San Bernardino", "San Bernardi Co."},
               {"ABCDEFGHIJKL", "ABCDEFGHIJKL Co."},
               {"ABCDEFGHIJKLM", "ABCDEFGHIJKL Co."},
               {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL Co."},
               {"ABCDEFGHIJKLM Co.", "ABCDEFGHIJKL Co."}});
}

TEST(AddCountyTermTest, ExistingTermIsKeptWhereItStands) {
  ExpectEdits(AddCountyTerm, kS,
              {{"Cook Co. Ill", "Cook Co. Ill"},
               // Fills all 17 positions.
               {"ABCDEFGHIJKLM CO.", "ABCDEFGHIJKLM Co."}});
}

TEST(AddCountyTermTest, FullFieldGetsNoTerm) {
  ExpectEdits(AddCountyTerm, kS,
              {{"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ"},
               // The full stop would fall on position 18.
               {"ABCDEFGHIJKLMN CO", "ABCDEFGHIJKLMN CO"}});
}

TEST(AddCountyTermTest, ParishEndingSwitchesToParishTerm) {
  ExpectEdits(AddCountyTerm, kS,
              {{"Orleans Parish", "Orleans Par."},
               {"Orleans Par", "Orleans Par."},
               {"Orleans Par.", "Orleans Par."},
               {"Orleans Par,", "Orleans Par."},
               // Upper-case PARISH is no parish ending for a county.
               {"Orleans PARISH", "Orleans PARI Co."},
               // Not at the end: no parish ending.
               {"Orleans Parks", "Orleans Park Co."},
               {"Orleans Parishes", "Orleans Pari Co."}});
}

TEST(AddCountyTermTest, ParOnlyEndsACountyAsAWholeWord) {
  // A letter right after " Par" makes it part of a longer word: these were
  // taken for parish terms and cut to 'Cook Par.' and 'Forest Par.'.
  ExpectEdits(AddCountyTerm, kS,
              {{"Cook Park", "Cook Park Co."}, {"Forest Park", "Forest Park Co."}});
  // Any other character after it still ends the word, as before.
  ExpectEdits(AddCountyTerm, kS,
              {{"Lake Par,", "Lake Par."},
               {"Cook Par.", "Cook Par."},
               {"Cook Par", "Cook Par."},
               {"Cook Par-", "Cook Par."}});
  // The parish branch has no such ending to find.
  ExpectEdits(AddCountyTerm, kP,
              {{"Cook Park", "Cook Park Par."}, {"Forest Park", "Forest Park Par."}});
}

TEST(AddCountyTermTest, ParishFormsBecomePar) {
  ExpectEdits(AddCountyTerm, kP,
              {{"Orleans", "Orleans Par."},
               {"Orleans Parish", "Orleans Par."},
               {"Orleans PARISH", "Orleans Par."},
               {"Orleans Par", "Orleans Par."},
               {"Orleans PAR", "Orleans Par."},
               {"Orleans PAR.", "Orleans Par."},
               {"Orleans PAR,", "Orleans Par."},
               {"Orleans Co.", "Orleans Par."},
               {"Orleans Co,", "Orleans Par."},
               {"Orleans County", "Orleans Par."},
               {"", " Par."}});
}

TEST(AddCountyTermTest, ParishKeepsOtherCountyForms) {
  ExpectEdits(AddCountyTerm, kP,
              {{"Orleans CO.", "Orleans CO. Par."},
               {"Orleans Co", "Orleans Co Par."},
               // " County" is taken away only at the end.
               {"Orleans County X", "Orleans Cou Par."}});
}

TEST(AddCountyTermTest, LongParishTextsAreCutToMakeRoom) {
  ExpectEdits(AddCountyTerm, kP,
              {{"St. John the Bap", "St. John th Par."},
               {"East Baton Rouge", "East Baton  Par."},
               {"ABCDEFGHIJKL PAR.", "ABCDEFGHIJK Par."},
               {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ"}});
}

TEST(AddCountyTermTest, ParishTermLeavesCharactersAfterItsNul) {
  NameField text = Field("Orleans Par. La");
  AddCountyTerm(text, kP);
  EXPECT_EQ(text, "Orleans Par.\0La\0\0"s);
}

TEST(AddCountyTermTest, CharactersAfterTheFirstNulAreSearched) {
  // " Co." after the NUL settles the county branch: nothing is appended.
  NameField text = Field("Cook\0 Co."s);
  AddCountyTerm(text, kS);
  EXPECT_EQ(text, "Cook\0 Co.\0\0\0\0\0\0\0\0"s);
  // Other leftovers are cleared by the appended term.
  text = Field("Cook\0XYZ"s);
  AddCountyTerm(text, kS);
  EXPECT_EQ(text, "Cook Co.\0\0\0\0\0\0\0\0\0"s);
}

TEST(DeleteCountyTermTest, CountyTermsAreCut) {
  ExpectEdits(DeleteCountyTerm, kS,
              {{"Cook Co.", "Cook"},
               {"Cook co.", "Cook"},
               {"Cook CO", "Cook"},
               {"Cook Co,", "Cook"},
               {"Cook County", "Cook"},
               {"Cook COUNTY", "Cook"},
               {"Cook Co. Ill", "Cook"},
               {"Orleans Par", "Orleans"},
               {"Orleans Parish", "Orleans"},
               {"XY Co.", "XY"}});
}

TEST(DeleteCountyTermTest, CountyTextsWithoutTermAreKept) {
  ExpectEdits(DeleteCountyTerm, kS,
              {{"Orleans Par.", "Orleans Par."},
               {"Cook Cty", "Cook Cty"},
               // The term's blank must have two positions before it.
               {"X Co.", "X Co."},
               // County names that begin like the term.
               {"Contra Costa", "Contra Costa"},
               {"CONTRA COSTA", "CONTRA COSTA"},
               {"Lake Coos", "Lake Coos"},
               {"LAKE COOS", "LAKE COOS"},
               {"Pointe Coupee", "Pointe Coupee"}});
}

TEST(DeleteCountyTermTest, ParishTermsAreCut) {
  ExpectEdits(DeleteCountyTerm, kP,
              {{"Orleans Par.", "Orleans"},
               {"Orleans PAR", "Orleans"},
               {"Orleans Parish", "Orleans"},
               {"Orleans Co.", "Orleans"},
               {"Orleans County", "Orleans"},
               {"Orleans Par, La", "Orleans"}});
}

TEST(DeleteCountyTermTest, ParishTextsWithoutTermAreKept) {
  ExpectEdits(DeleteCountyTerm, kP,
              {{"Orleans Cox", "Orleans Cox"},
               {"Orleans Park", "Orleans Park"},
               {"ORLEANS PARKS", "ORLEANS PARKS"},
               {"ORLEANS PARK", "ORLEANS PARK"},
               {"Cook", "Cook"}});
}

TEST(DeleteCountyTermTest, ShortTermFollowedByMoreText) {
  // Positions p+4 and p+5 count from the match, whatever its length. The
  // term found in the upper-case copy is cut when p+5 holds a character,
  // the one found in the text itself also when p+5 is NUL.
  ExpectEdits(DeleteCountyTerm, kS,
              {{"Cook CO Ill", "Cook"},
               {"Cook Co Ill", "Cook"},
               {"Cook Co X", "Cook"},
               {"Cook CO X", "Cook CO X"}});
  ExpectEdits(DeleteCountyTerm, kP,
              {{"Orleans PAR X", "Orleans"},
               {"Orleans Par-", "Orleans"},
               {"Orleans PAR-", "Orleans PAR-"}});
}

TEST(DeleteCountyTermTest, CutClearsToTheEndOfTheField) {
  NameField text = Field("Cook Co.\0Ill"s);
  DeleteCountyTerm(text, kS);
  EXPECT_EQ(text, "Cook\0\0\0\0\0\0\0\0\0\0\0\0\0"s);
}

TEST(DeleteCountyTermTest, TermAfterTheFirstNulIsFound) {
  // A leftover term after the NUL is cut with everything from its blank.
  NameField text = Field("Cook\0XY Co.Z"s);
  DeleteCountyTerm(text, kS);
  EXPECT_EQ(text, "Cook\0XY\0\0\0\0\0\0\0\0\0\0"s);
}

TEST(DeleteCountyTermTest, TermEndingAtPositionSeventeenIsCut) {
  // " CO" at 15: positions 18 and 19 read NUL.
  NameField text = Field("ABCDEFGHIJKLMN CO");
  DeleteCountyTerm(text, kS);
  EXPECT_EQ(text, Field("ABCDEFGHIJKLMN"));
}

TEST(DeleteCountyTermTest, LaterStepsSeeEarlierCuts) {
  // " COUNTY" is cut first; only then does " Par" end the text.
  NameField text = Field("Cook Par COUNTY");
  DeleteCountyTerm(text, kS);
  EXPECT_EQ(text, Field("Cook"));
}

TEST(CountyTermsTest, OtherVerdictsChangeNothing) {
  const PlaceVerdict kOthers[] = {PlaceVerdict::kNone, static_cast<PlaceVerdict>('X')};
  for (PlaceVerdict verdict : kOthers) {
    ExpectEdits(AddCountyTerm, verdict, {{"Cook", "Cook"}, {"Cook County", "Cook County"}});
    ExpectEdits(DeleteCountyTerm, verdict,
                {{"Cook Co.", "Cook Co."}, {"Orleans Par.", "Orleans Par."}});
  }
}

}  // namespace
}  // namespace vortanelle

namespace vortanelle {
namespace {

// Whether the addition cut letters of the name, judged from the texts
// before and after it as the editor gives them.
TEST(CountyTermCutNameTest, OnlyCutsOfTheNameItselfCount) {
  struct Case {
    const char* before;
    PlaceVerdict verdict;
    bool cut;
  };
  const Case cases[] = {
      {"Cook", PlaceVerdict::kUnitedStates, false},
      {"Cook County", PlaceVerdict::kUnitedStates, false},
      {"Cook CO", PlaceVerdict::kUnitedStates, false},
      {"Cook Co.", PlaceVerdict::kUnitedStates, false},
      {"Santa Cruz County", PlaceVerdict::kUnitedStates, false},  // 17 characters
      {"Jefferson Parish", PlaceVerdict::kUnitedStates, false},
      {"Jefferson", PlaceVerdict::kLouisiana, false},
      {"San Bernardino", PlaceVerdict::kUnitedStates, true},
      {"Saint Francois", PlaceVerdict::kUnitedStates, true},
      {"Philadelphias Co.", PlaceVerdict::kUnitedStates, true},
      {"East Baton Rouge", PlaceVerdict::kLouisiana, true},
      {"Washington", PlaceVerdict::kUnitedStates, false},
  };
  for (const Case& c : cases) {
    NameField before = MakeNameField(c.before);
    NameField after = before;
    AddCountyTerm(after, c.verdict);
    EXPECT_EQ(CountyTermCutName(before, after), c.cut) << c.before << " -> " << after;
  }
}

// The same judgement on pairs made by hand: only what is left of each
// text without a term is compared, whatever the term was.
TEST(CountyTermCutNameTest, ComparesWhatIsLeftWithoutTheTerm) {
  struct Case {
    const char* before;
    const char* after;
    bool cut;
  };
  const Case cases[] = {
      {"Polk", "Polk Co.", false},
      {"Polk County", "Polk Co.", false},
      {"Polk Par.", "Polk Co.", false},
      {"Polk", "Pol Co.", true},
      {"Polkton County", "Polkto Co.", true},
      {"Polkton County", "Polkton Par.", false},
      {"Polk", "Polk", false},
      {"Polk Co.", "Polk", false},
      {"Pol", "Po Co.", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountyTermCutName(MakeNameField(c.before), MakeNameField(c.after)), c.cut)
        << c.before << " -> " << c.after;
  }
}

// The judgement must agree with taking every county and parish term off
// both texts in full, also for texts with more than one term and with
// old bytes after their NUL, which the steps still look at.
TEST(CountyTermCutNameTest, AgreesWithTakingEveryTermOffInFull) {
  using namespace std::string_view_literals;
  const std::string_view texts[] = {
      "Polk"sv,           "Polk Co."sv,       "Polk County"sv,   "Polk Co. Par."sv,
      "Polk Par. Co."sv,  "Polk Co"sv,        "Polk CO, Iowa"sv, "Pol Co.\0 Co. Par."sv,
      "Polk\0 Co Cook"sv, "Polk\0Co. Par."sv, "Po Cox Par"sv,    "Cook Parish"sv,
      "Ab Co Cook Co."sv, "Coo Par\0 Coun"sv,
  };
  const auto without_terms = [](NameField text) {
    DeleteCountyTerm(text, PlaceVerdict::kUnitedStates);
    DeleteCountyTerm(text, PlaceVerdict::kLouisiana);
    return TextBeforeNul(text).size();
  };
  for (std::string_view b : texts) {
    for (std::string_view a : texts) {
      const NameField before = MakeNameField(b);
      const NameField after = MakeNameField(a);
      const bool expected = before != after && without_terms(after) < without_terms(before);
      EXPECT_EQ(CountyTermCutName(before, after), expected) << b << " -> " << a;
    }
  }
}

}  // namespace
}  // namespace vortanelle
