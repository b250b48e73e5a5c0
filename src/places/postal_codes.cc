#include "places/postal_codes.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "places/field_positions.h"

namespace vortanelle {
namespace {

constexpr bool kShortTextOnly = true;

// Tried in order, and within a row pattern by pattern; the first pattern
// found anywhere in the text decides, so the order matters where one text
// holds patterns of several rows ("ARKANSAS" before "KS.").
constexpr std::array<PostalRule, 67> kPostalRules = {{
    {"AL", {{{"ALABAMA"}, {"AL."}}}},
    {"AK", {{{"ALASKA"}, {"AK."}}}},
    {"AZ", {{{"ARIZONA"}, {"ARIZ"}, {"AZ."}}}},
    {"AR", {{{"ARKANSAS"}, {"ARK"}, {"AR."}}}},
    {"CA", {{{"CALIFORNIA"}, {"CAL", kShortTextOnly}, {"CALIF"}, {"CA."}}}},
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
  return pattern.size() == 3 && IsUpperLetter(pattern[0]) && IsUpperLetter(pattern[1]) &&
         pattern[2] == '.';
}

// One pattern of a row, found by the position where it starts.
struct Candidate {
  std::string_view text;
  uint8_t row;
  bool shortTextOnly;
  // A code with its full stop also ends many abbreviations ("OKLA.",
  // "MONT.", "KANS."), so it counts only as a word of its own: at the
  // start of the text or after a blank. A NUL before it is no word break.
  bool wordOnly;
};

// The patterns by their first character, each list in row order, so
// that a text is matched by looking at each of its positions once rather
// than by searching it for every pattern of every row.
class PatternIndex {
 public:
  PatternIndex() {
    for (size_t row = 0; row < kPostalRules.size(); ++row) {
      for (const PostalPattern& pattern : kPostalRules[row].patterns) {
        if (pattern.text.empty()) break;
        by_first_[static_cast<uint8_t>(pattern.text[0])].push_back(
            {pattern.text, static_cast<uint8_t>(row), pattern.shortTextOnly,
             IsCodeWithStop(pattern.text)});
      }
    }
  }

  // The first row that has a pattern in `upper`, or kNoRow.
  size_t FirstMatchingRow(std::string_view upper) const {
    const bool short_text = CharAt(upper, 4) == '\0';
    size_t best = kNoRow;
    for (size_t at = 0; at < upper.size(); ++at) {
      for (const Candidate& c : by_first_[static_cast<uint8_t>(upper[at])]) {
        if (c.row >= best) break;
        if (Matches(c, upper, at, short_text)) best = c.row;
      }
    }
    return best;
  }

  static constexpr size_t kNoRow = SIZE_MAX;

 private:
  static bool Matches(const Candidate& c, std::string_view upper, size_t at, bool short_text) {
    if (c.shortTextOnly && !short_text) return false;
    if (c.wordOnly && at != 0 && upper[at - 1] != ' ') return false;
    return upper.substr(at, c.text.size()) == c.text;
  }

  std::array<std::vector<Candidate>, 256> by_first_;
};

}  // namespace

const std::array<PostalRule, 67>& PostalRules() { return kPostalRules; }

void StateToPostalCode(NameField& text) {
  static const PatternIndex index;
  const UpperCaseCopy upper(text);
  const size_t row = index.FirstMatchingRow(upper.view());
  if (row != PatternIndex::kNoRow) text = MakeNameField(kPostalRules[row].code);
}

}  // namespace vortanelle
