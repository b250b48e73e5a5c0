#include "places/county_terms.h"

#include <array>
#include <string_view>

#include "places/field_positions.h"

namespace vortanelle {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ---- Deletion ----

enum class SearchedText { kUpperCopy, kLevelText };

// Tests on the level text after a match at p, beyond p > 2.
enum class CutCondition {
  kNone,
  kEndsOrLonger,   // p+4 is NUL, or p+5 is not NUL
  kEndsOrShorter,  // p+4 is NUL, or p+5 is NUL
  kEnds,           // p+4 is NUL
};

struct DeletionStep {
  std::string_view countyPattern;
  std::string_view parishPattern;
  SearchedText searched;
  CutCondition condition;
  // The term must not run on into a letter, so that names such as Contra
  // Costa, Lake Coos or Pointe Coupee are not taken for the term.
  bool wordEnd;
};

constexpr std::array<DeletionStep, 9> kDeletionSteps = {{
    {" CO.", " PAR.", SearchedText::kUpperCopy, CutCondition::kNone, false},
    {" Co.", " Par.", SearchedText::kLevelText, CutCondition::kNone, false},
    {" CO,", " PAR,", SearchedText::kUpperCopy, CutCondition::kNone, false},
    {" CO", " PAR", SearchedText::kUpperCopy, CutCondition::kEndsOrLonger, true},
    {" Co", " Par", SearchedText::kLevelText, CutCondition::kEndsOrShorter, true},
    {" County", " Parish", SearchedText::kLevelText, CutCondition::kNone, false},
    {" COUNTY", " PARISH", SearchedText::kUpperCopy, CutCondition::kNone, false},
    {" Par", " Co", SearchedText::kLevelText, CutCondition::kEnds, true},
    {" Parish", " County", SearchedText::kLevelText, CutCondition::kNone, false},
}};

// Every pattern is a blank and then C or P, so a text whose upper-case
// copy holds neither " C" nor " P" has no term to cut.
constexpr bool EveryPatternStartsWithBlankCOrP() {
  for (const DeletionStep& step : kDeletionSteps) {
    for (std::string_view pattern : {step.countyPattern, step.parishPattern}) {
      if (pattern.size() < 2 || pattern[0] != ' ' || (pattern[1] != 'C' && pattern[1] != 'P')) {
        return false;
      }
    }
  }
  return true;
}
static_assert(EveryPatternStartsWithBlankCOrP());

bool MayHoldTerm(std::string_view upper) {
  return upper.find(" C") != std::string_view::npos || upper.find(" P") != std::string_view::npos;
}

bool CutConditionHolds(CutCondition condition, const NameField& text, int p) {
  const bool ends = CharAt(text, p + 4) == '\0';
  const bool fifthNul = CharAt(text, p + 5) == '\0';
  switch (condition) {
    case CutCondition::kNone:
      return true;
    case CutCondition::kEndsOrLonger:
      return ends || !fifthNul;
    case CutCondition::kEndsOrShorter:
      return ends || fifthNul;
    case CutCondition::kEnds:
      return ends;
  }
  return false;
}

// True when the step cut the text.
bool ApplyDeletionStep(const DeletionStep& step, bool county, std::string_view upper,
                       NameField& text) {
  const std::string_view pattern = county ? step.countyPattern : step.parishPattern;
  const int p = FindPattern(step.searched == SearchedText::kUpperCopy ? upper : text, pattern);
  // At least two characters must stand before the term's blank.
  if (p <= 2) return false;
  if (!CutConditionHolds(step.condition, text, p)) return false;
  const int after = p + static_cast<int>(pattern.size());
  if (step.wordEnd && IsLetter(CharAt(text, after))) return false;
  ClearPositions(text, p);
  return true;
}

// What a step can still cut from the text before its first NUL, of
// length `length`, starts with a blank and C or P inside it: the position
// right after it holds, in the upper-case copy, the NUL the text had
// there or the blank of a term already cut.
bool MayShortenText(std::string_view upper, size_t length) {
  return MayHoldTerm(upper.substr(0, length));
}

// The steps of DeleteCountyTerm. With `length_only`, only the length of
// the text before its first NUL counts, so the steps stop as soon as no
// later one can shorten it, and what stands after the NUL may differ.
void CutTerm(NameField& text, bool county, bool length_only) {
  // Made once: the cuts below do not change it.
  const UpperCaseCopy upper(text);
  if (!MayHoldTerm(upper.view())) return;
  for (const DeletionStep& step : kDeletionSteps) {
    if (ApplyDeletionStep(step, county, upper.view(), text) && length_only &&
        !MayShortenText(upper.view(), TextBeforeNul(text).size())) {
      return;
    }
  }
}

// ---- Addition ----

constexpr int kNoNulTest = -1;

// When pattern occurs at p and position p + nulOffset holds NUL (or
// nulOffset is kNoNulTest), fill is stored at p + first through p + last.
// With wordEnd, a letter right after the pattern means the match is the
// start of a longer word, not the term.
struct TermFix {
  std::string_view pattern;
  int nulOffset;
  char fill;
  int first;
  int last;
  bool wordEnd = false;
};

bool ApplyTermFix(const TermFix& fix, NameField& text) {
  const int p = FindPattern(text, fix.pattern);
  if (p == 0) return false;
  if (fix.nulOffset != kNoNulTest && CharAt(text, p + fix.nulOffset) != '\0') {
    return false;
  }
  const int after = p + static_cast<int>(fix.pattern.size());
  if (fix.wordEnd && IsLetter(CharAt(text, after))) return false;
  for (int q = p + fix.first; q <= p + fix.last; ++q) {
    StoreAt(text, q, fix.fill);
  }
  return true;
}

template <size_t kSize>
void ApplyTermFixes(const std::array<TermFix, kSize>& fixes, NameField& text) {
  for (const TermFix& fix : fixes) ApplyTermFix(fix, text);
}

// A missing full stop is added; one after a comma takes the comma's place.
constexpr std::array<TermFix, 4> kCountyStopFixes = {{
    {" CO", 3, '.', 3, 3},
    {" Co", 3, '.', 3, 3},
    {" CO,", 4, '.', 3, 3},
    {" Co,", 4, '.', 3, 3},
}};

constexpr std::array<TermFix, 2> kCountyWordFixes = {{
    {" County", kNoNulTest, '\0', 0, 0},
    {" COUNTY", kNoNulTest, '\0', 0, 0},
}};

// A county text ending in a parish term loses it and is handled as a
// parish; the second is tried only when the first does not apply. " Par"
// must end its word, so that Cook Park or Forest Park stay counties.
constexpr std::array<TermFix, 2> kParishEndings = {{
    {" Parish", 7, '\0', 0, 6},
    {" Par", 5, '\0', 0, 4, true},
}};

constexpr std::array<TermFix, 6> kParishStopFixes = {{
    {" PAR", 4, '.', 4, 4},
    {" Par", 4, '.', 4, 4},
    {" PAR,", 5, '.', 4, 4},
    // A county term at the end is taken away.
    {" Co,", 4, '\0', 0, 3},
    {" Co.", 4, '\0', 0, 3},
    {" County", 7, '\0', 0, 6},
}};

constexpr std::array<TermFix, 2> kParishWordFixes = {{
    {" Parish", kNoNulTest, '\0', 0, 0},
    {" PARISH", kNoNulTest, '\0', 0, 0},
}};

// Cuts the text at its first NUL and appends term, starting no later than
// latestStart so that the term ends by position 16. A field without NUL is
// left as it is.
void AppendTerm(NameField& text, std::string_view term, int latestStart) {
  const int q = FindFirstNul(text);
  if (q == 0) return;
  ClearPositions(text, q);
  StoreText(text, q > latestStart ? latestStart : q, term);
}

// An existing " CO." or " Co." settles the county branch: true when done.
bool SettleCountyTerm(NameField& text) {
  const int upperAt = FindPattern(text, " CO.");
  if (upperAt != 0) {
    StoreAt(text, upperAt + 2, 'o');
    return true;
  }
  const int p = FindPattern(text, " Co.");
  if (p == 0) return false;
  if (p > 13) StoreText(text, 13, std::string_view(" Co.\0", 5));
  return true;
}

// An existing " PAR." or " Par." settles the parish branch: true when done.
bool SettleParishTerm(NameField& text) {
  int p = FindPattern(text, " PAR.");
  if (p == 0) p = FindPattern(text, " Par.");
  if (p == 0) return false;
  if (p > 12) {
    StoreText(text, 12, " P");
    p = 12;
  }
  // Whatever stands after the new NUL stays.
  StoreText(text, p + 2, std::string_view("ar.\0", 4));
  return true;
}

void AddParishForm(NameField& text) {
  ApplyTermFixes(kParishStopFixes, text);
  if (SettleParishTerm(text)) return;
  ApplyTermFixes(kParishWordFixes, text);
  AppendTerm(text, std::string_view(" Par.\0", 6), 12);
}

void AddCountyForm(NameField& text) {
  ApplyTermFixes(kCountyStopFixes, text);
  if (SettleCountyTerm(text)) return;
  ApplyTermFixes(kCountyWordFixes, text);
  for (const TermFix& ending : kParishEndings) {
    if (ApplyTermFix(ending, text)) {
      AddParishForm(text);
      return;
    }
  }
  AppendTerm(text, std::string_view(" Co.\0", 5), 13);
}

}  // namespace

void AddCountyTerm(NameField& text, PlaceVerdict verdict) {
  if (verdict == PlaceVerdict::kUnitedStates) {
    AddCountyForm(text);
  } else if (verdict == PlaceVerdict::kLouisiana) {
    AddParishForm(text);
  }
}

void DeleteCountyTerm(NameField& text, PlaceVerdict verdict) {
  if (verdict != PlaceVerdict::kUnitedStates && verdict != PlaceVerdict::kLouisiana) {
    return;
  }
  CutTerm(text, verdict == PlaceVerdict::kUnitedStates, /*length_only=*/false);
}

namespace {

// The text without any county or parish term.
size_t NameLengthWithoutTerm(NameField text) {
  CutTerm(text, /*county=*/true, /*length_only=*/true);
  CutTerm(text, /*county=*/false, /*length_only=*/true);
  return TextBeforeNul(text).size();
}

}  // namespace

bool CountyTermCutName(const NameField& before, const NameField& after) {
  // An unchanged text cut nothing; no need to take terms off it.
  if (before == after) return false;
  // Taking a term off only ever shortens a text, so what is left of
  // `after` can only be shorter than `before` without its term when it is
  // shorter than `before` as it stands; most additions stop here.
  const size_t left = NameLengthWithoutTerm(after);
  if (left >= TextBeforeNul(before).size()) return false;
  return left < NameLengthWithoutTerm(before);
}

}  // namespace vortanelle
