#include "places/postal_codes.h"

#include <array>
#include <string_view>

#include "places/field_positions.h"

namespace vortanelle {
namespace {

constexpr bool kShortTextOnly = true;

struct PostalPattern {
  std::string_view text;
  // Counts only when the text is at most three characters long ("CAL",
  // "CO."), since the pattern also begins county and town names.
  bool shortTextOnly = false;
};

struct PostalRule {
  std::string_view code;
  std::array<PostalPattern, 4> patterns;  // unused ones are empty
};

// Tried in order, and within a row pattern by pattern; the first pattern
// found anywhere in the text decides, so the order matters where one text
// holds patterns of several rows ("ARKANSAS" before "KS.").
constexpr std::array<PostalRule, 67> kPostalRules = {{
    {"AL", {{{"ALABAMA"}, {"AL."}}}},
    {"AK", {{{"ALASKA"}, {"AK."}}}},
    {"AZ", {{{"ARIZONA"}, {"ARIZ"}, {"AZ."}}}},
    {"AR", {{{"ARKANSAS"}, {"ARK"}, {"AR."}}}},
    {"CA",
     {{{"CALIFORNIA"}, {"CAL", kShortTextOnly}, {"CALIF"}, {"CA."}}}},
    {"CZ", {{{"CANAL ZONE"}, {"CZ."}}}},
    {"CO", {{{"COLORADO"}, {"CO.", kShortTextOnly}}}},
    {"CT", {{{"CONN"}, {"CT."}}}},
    {"DE", {{{"DEL"}, {"DE."}}}},
    {"DC", {{{"DISTRICT OF COLU"}, {"D.C."}, {"DC."}}}},
    {"FL", {{{"FLORIDA"}, {"FLA"}, {"FL."}}}},
    {"GA", {{{"GEORGIA"}, {"GA."}}}},
    {"GU", {{{"GUAM"}, {"GU."}}}},
    {"HI", {{{"HAW"}, {"HI."}}}},
    {"ID", {{{"IDAHO"}, {"ID."}}}},
    {"IL", {{{"ILL"}, {"IL."}}}},
    {"IN", {{{"IND"}, {"IN."}}}},
    {"IA", {{{"IOWA"}, {"IA."}}}},
    {"KS", {{{"KANSAS"}, {"KS."}}}},
    {"KY", {{{"KENTUCKY"}, {"KY."}}}},
    {"LA", {{{"LOUISIANA"}, {"LOUIS"}, {"LA."}}}},
    {"ME", {{{"MAINE"}, {"ME."}}}},
    {"MD", {{{"MARYLAND"}, {"MD."}}}},
    {"MA", {{{"MASS"}, {"MA."}}}},
    {"MI", {{{"MICH"}, {"MI."}}}},
    {"MN", {{{"MINN"}, {"MN."}}}},
    {"MS", {{{"MISSI"}, {"MS."}}}},
    {"MO", {{{"MISSO"}, {"MO."}}}},
    {"VT", {{{"VERMONT"}, {"VT."}}}},
    {"MT", {{{"MONTA"}, {"MT."}}}},
    {"NE", {{{"NEBR"}, {"NE."}}}},
    {"NV", {{{"NEVA"}, {"NV."}}}},
    {"NH", {{{"NEW HAMPSHIRE"}, {"N.H."}, {"NH."}}}},
    {"NJ", {{{"NEW JERSEY"}, {"N.J."}, {"NJ."}}}},
    {"NM", {{{"NEW MEXICO"}, {"N.M."}, {"N. MEX"}, {"NM."}}}},
    {"NY", {{{"NEW YORK"}, {"N.Y."}, {"NY."}}}},
    {"NC", {{{"NORTH CAROLINA"}, {"N.C."}, {"NC."}}}},
    {"ND", {{{"NORTH DAKOTA"}, {"N.D."}, {"N. DAK"}, {"ND."}}}},
    {"OH", {{{"OHIO"}, {"OH."}}}},
    {"OK", {{{"OKLA"}, {"OK."}}}},
    {"OR", {{{"OREG"}, {"OR."}}}},
    {"PA", {{{"PENN"}, {"PA."}}}},
    {"PR", {{{"PUERTO RICO"}, {"PR."}}}},
    {"RI", {{{"RHODE ISLAND"}, {"R.I."}, {"RI."}}}},
    {"SC", {{{"SOUTH CAROLINA"}, {"S.C."}, {"SC."}}}},
    {"SD", {{{"SOUTH DAKOTA"}, {"S.D."}, {"S. DAK"}, {"SD."}}}},
    {"TN", {{{"TENN"}, {"TN."}}}},
    {"TX", {{{"TEX"}, {"TX."}}}},
    {"UT", {{{"UTAH"}, {"UT."}}}},
    {"WV", {{{"WEST VIRGINIA"}, {"W.V."}, {"W. VA"}, {"WV."}}}},
    {"VA", {{{"VIRGINIA"}, {"VA."}}}},
    {"VI", {{{"VIRGIN ISLANDS"}, {"VI."}}}},
    {"WA", {{{"WASH"}, {"WA."}}}},
    {"WI", {{{"WISC"}, {"WI."}}}},
    {"WY", {{{"WYO"}, {"WY."}}}},
    {"AB", {{{"ALBERTA"}}}},
    {"BC", {{{"BRITISH COLUMBIA"}, {"BC."}}}},
    {"MB", {{{"MANITOBA"}, {"MB."}}}},
    {"NB", {{{"NEW BRUNSWICK"}, {"NB."}}}},
    {"NF", {{{"NEWFOUNDLAND"}, {"NF."}}}},
    {"NS", {{{"NOVA SCOTIA"}, {"NS."}}}},
    {"NT", {{{"NORTHWEST TERRI"}, {"NT."}}}},
    {"ON", {{{"ONTARIO"}, {"ON."}}}},
    {"PE", {{{"PRINCE EDWARD"}, {"PE."}}}},
    {"PQ", {{{"QUEBEC"}, {"PQ."}}}},
    {"SK", {{{"SASKATCHEWAN"}, {"SK."}}}},
    {"YT", {{{"YUKON"}, {"YT."}}}},
}};

bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

// A code with its full stop, such as "AL." or "CO.".
bool IsCodeWithStop(std::string_view pattern) {
  return pattern.size() == 3 && IsUpperLetter(pattern[0]) &&
         IsUpperLetter(pattern[1]) && pattern[2] == '.';
}

// A code with its full stop also ends many abbreviations ("OKLA.",
// "MONT.", "KANS."), so it counts only as a word of its own: some
// occurrence, not necessarily the first, begins the text or follows a
// blank. A NUL before it does not count as a word break.
bool OccursAsWord(std::string_view upper, std::string_view pattern) {
  for (size_t at = upper.find(pattern); at != std::string_view::npos;
       at = upper.find(pattern, at + 1)) {
    if (at == 0 || upper[at - 1] == ' ') return true;
  }
  return false;
}

bool PatternMatches(const PostalPattern& pattern, std::string_view upper) {
  if (pattern.shortTextOnly && CharAt(upper, 4) != '\0') return false;
  if (IsCodeWithStop(pattern.text)) return OccursAsWord(upper, pattern.text);
  return FindPattern(upper, pattern.text) != 0;
}

bool RuleMatches(const PostalRule& rule, std::string_view upper) {
  for (const PostalPattern& pattern : rule.patterns) {
    if (pattern.text.empty()) break;
    if (PatternMatches(pattern, upper)) return true;
  }
  return false;
}

}  // namespace

void StateToPostalCode(NameField& text) {
  const NameField upper = UpperCased(FieldPositions(text));
  for (const PostalRule& rule : kPostalRules) {
    if (RuleMatches(rule, upper)) {
      text = MakeNameField(rule.code);
      return;
    }
  }
}

}  // namespace vortanelle
