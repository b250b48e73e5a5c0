/*
 * Checks StateToPostalCode in two ways. Hand-written tables go through ExpectCodes, which builds a
 * padded field, runs the editor and compares the whole field. The last test instead feeds
 * thousands of generated fields from PatternTexts to both the editor and CodeByRowScan, a plain
 * search that serves as the reference. Both sides of that comparison read PostalRules(), so a
 * changed pattern or row order alters them alike, and it is the hand-written cases that pin the
 * table itself.
 */
#include "places/postal_codes.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace vortanelle {
namespace {

using std::string_literals::operator""s;

NameField Field(std::string_view text) { return MakeNameField(text); }

// The input is a std::string so that a literal with the s suffix can carry NULs inside it; a plain
// character pointer would end at the first one.
struct PostalCase {
  std::string input;      // padded with NUL to 17 positions
  std::string_view code;  // empty: the text is left unchanged
};

void ExpectCodes(std::initializer_list<PostalCase> cases) {
  for (const PostalCase& c : cases) {
    // All cases share one EXPECT line, so the trace is what tells which input failed.
    SCOPED_TRACE("input '" + c.input + "'");
    NameField text = Field(c.input);
    StateToPostalCode(text);
    // Whole fields are compared, so characters left behind after the code would fail the case too.
    EXPECT_EQ(text, c.code.empty() ? Field(c.input) : Field(c.code));
  }
}

TEST(StateToPostalCodeTest, CodeIsFollowedByFifteenNuls) {
  NameField text = Field("Illinois");
  StateToPostalCode(text);
  // The s suffix keeps the fifteen written NULs in the expected string; without it the literal
  // would be read as "IL" alone.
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

// "Calhoun" has an "h" at position 4, so "CAL" is not tried, and it lacks "CALIF". "Calif." is
// just as long but matches through "CALIF". "CO" lacks the full stop that "CO." needs, and "Colo."
// does not contain "CO." at all.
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

// Position 4 is NUL, so the text counts as short although an X stands at position 7. The
// replacement then clears that X as well.
TEST(StateToPostalCodeTest, ShortOnlyTestLooksAtPositionFourAlone) {
  NameField text = Field("Co.\0\0\0X"s);
  StateToPostalCode(text);
  EXPECT_EQ(text, Field("CO"));
}

// The row order decides here, not the place in the text. "Texarkana" holds "TEX" first, but "ARK"
// belongs to an earlier row and gives AR. "Louisville" holds both "LOUIS" and "ILL", and the IL
// row comes first. "West Virginia" also contains "VIRGINIA", so WV must stay above VA in the
// table.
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

// "Okla." matches through "OKLA"; the "LA." inside it follows a K and does not count. "Cal." has
// four characters, which rules out "CAL", and its "AL." follows a C, so nothing matches. In "Cal.
// AL." the first "AL." is refused for the same reason, and the second, after the blank, gives AL.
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

// A bare code such as "PA" is no pattern, as the table lists codes with their full stop. "AB."
// fails as well, because the Alberta row holds the full name alone.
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

// A field cannot hold all of "District of Columbia", so the pattern stops after 16 characters,
// which fit in the 17 positions.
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

// When no row matches, the field is not rewritten, so even the characters after its first NUL must
// survive.
TEST(StateToPostalCodeTest, UnchangedTextKeepsItsLeftovers) {
  NameField text = Field("Cook\0xyz"s);
  StateToPostalCode(text);
  EXPECT_EQ(text, "Cook\0xyz\0\0\0\0\0\0\0\0\0"s);
}

}  // namespace
}  // namespace vortanelle

namespace vortanelle {
namespace {

// The rule read plainly: every row in order, every pattern of it searched
// over the whole text. The editor must give what this gives.
std::string_view CodeByRowScan(const NameField& text) {
  // Cut to 17 positions first, since the editor does not look beyond them either.
  const std::string upper = UpperCased(std::string_view(text).substr(0, kNameFieldLength));
  for (const PostalRule& rule : PostalRules()) {
    for (const PostalPattern& pattern : rule.patterns) {
      if (pattern.text.empty()) break;
      // The size is tested before upper[3] is read. A text of three characters or fewer counts as
      // short, just as CharAt gives NUL past the end.
      if (pattern.shortTextOnly && upper.size() > 3 && upper[3] != '\0') continue;
      // True for "AL." but not for "N.Y.", which has four characters and so may stand anywhere in
      // the text.
      const bool with_stop = pattern.text.size() == 3 && pattern.text[2] == '.' &&
                             pattern.text[0] >= 'A' && pattern.text[1] >= 'A';
      // Going on from at + 1 lets a later occurrence count when an earlier one is refused: in
      // "CAL. AL." offset 1 fails and offset 5 succeeds.
      for (size_t at = upper.find(pattern.text); at != std::string::npos;
           at = upper.find(pattern.text, at + 1)) {
        // Testing at == 0 first keeps upper[at - 1] from being read before the start of the text.
        if (!with_stop || at == 0 || upper[at - 1] == ' ') return rule.code;
      }
    }
  }
  return {};
}

// Texts made of the patterns themselves, alone, in lower case, after a
// word, run into letters, cut short, after a NUL, and two of different
// rows together; then texts of random pieces of patterns, blanks, stops
// and NUL, where many near misses and overlaps arise.
std::vector<NameField> PatternTexts() {
  std::vector<std::string> patterns;
  for (const PostalRule& rule : PostalRules()) {
    for (const PostalPattern& pattern : rule.patterns) {
      if (!pattern.text.empty()) patterns.emplace_back(pattern.text);
    }
  }
  std::vector<std::string> texts;
  for (const std::string& p : patterns) {
    // The last variant picks its partner by length, so the choice is fixed: a pattern of three
    // characters is joined with patterns[21]. The NUL variant gives its length, 2, because the
    // constructor would otherwise stop at the NUL.
    for (const std::string& text :
         {p, std::string(p).insert(0, "x"), "Ft " + p, "A" + p + "B", p.substr(0, p.size() - 1),
          std::string("X\0", 2) + p, p + " " + patterns[(p.size() * 7) % patterns.size()]}) {
      texts.push_back(text);
      std::string lower = text;
      for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
      texts.push_back(lower);
    }
  }
  // A fixed seed yields the same texts on every run, so a failure can be repeated.
  uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat after short periods, so the lowest 33 are dropped
    // before the remainders are taken.
    return state >> 33;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    // Each round has about one chance in six of ending the text, so some texts are empty. The last
    // piece may run past 17 characters, which the cut further down allows for.
    while (text.size() < 17 && next() % 6 != 0) {
      const std::string& p = patterns[next() % patterns.size()];
      const size_t from = next() % p.size();
      // The length runs from 1 to what is left of the pattern, so a piece is never empty: with
      // three characters and from at 2, it is exactly 1.
      text += p.substr(from, 1 + next() % (p.size() - from));
      const char kSeparators[] = {' ', '.', '\0', 'S'};
      if (next() % 3 == 0) text += kSeparators[next() % 4];
    }
    texts.push_back(text);
  }
  std::vector<NameField> fields;
  for (const std::string& text : texts) fields.push_back(MakeNameField(text.substr(0, 17)));
  return fields;
}

TEST(StateToPostalCodeTest, GivesWhatTheRowByRowSearchGives) {
  int changed = 0;
  for (const NameField& input : PatternTexts()) {
    NameField text = input;
    StateToPostalCode(text);
    const std::string_view code = CodeByRowScan(input);
    EXPECT_EQ(text, code.empty() ? input : MakeNameField(code))
        << "input '" << std::string(TextBeforeNul(input)) << "'";
    changed += !code.empty();
  }
  // Guards against an empty success: if hardly any text matched, the two sides would agree without
  // proving much.
  EXPECT_GT(changed, 1000);
}

}  // namespace
}  // namespace vortanelle
