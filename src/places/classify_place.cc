#include "places/classify_place.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "places/field_positions.h"

namespace vortanelle {
namespace {

// The state texts are kept as fragments joined without separators; where a
// fragment does not end in a blank its last word runs into the next one
// ("DC.ME.", "GEORGIAHAWAII"), and such run-together pieces count as well.
constexpr char kFragment1[] =
    "AL. AK. AZ. AR. CA. CO. CT. DE. FL. GA. HI. ID. IL. IN. IA. KS. KY. "
    "LA. DC.";
constexpr char kFragment2[] =
    "ME. MD. MA. MI. MN. MS. MO. MT. NE. NV. NH. NJ. NM. NY. NC. ND. OH. "
    "OK. OR. PA.";
constexpr char kFragment3[] =
    "RI. SC. SD. TN. TX. UT. VT. VA. WA. WV. WI. WY. ALABAMA ALASKA ARIZONA ";
constexpr char kFragment4[] = "ARKANSAS CALIFORNIA COLORADO CONNECTICUT DELAWARE FLORIDA GEORGIA";
constexpr char kFragment5[] = "HAWAII IDAHO ILLINOIS INDIANA IOWA KANSAS KENTUCKY LOUISIANA MAINE";
constexpr char kFragment6[] = "MARYLAND MASSACHUSETTS MICHIGAN MINNESOTA MISSISSIPPI MISSOURI";
constexpr char kFragment7[] =
    "MONTANA NEBRASKA NEVADA NEW HAMPSHIRE NEW JERSEY NEW MEXICO NEW YORK";
constexpr char kFragment8[] =
    "NORTH CAROLINA NORTH DAKOTA OHIO OKLAHOMA OREGON PENNSYLVANIA RHODE "
    "ISLAND";
constexpr char kFragment9[] = "SOUTH CAROLINA SOUTH DAKOTA TENNESSEE TEXAS UTAH VERMONT VIRGINIA ";
constexpr char kFragment10[] = "WASHINGTON WEST VIRGINIA WISCONSIN WYOMING PENNA FLA CT. ME.";
constexpr char kFragment11[] =
    "S.D. S. DAK W.V. W. VA D.C. N.H. N.J. N.M. N. MEX N.Y. N.C. N.D. "
    "N. DAK PENNA R.I. S.C. ";
constexpr char kFragment12[] =
    "PR. VI. GU. C.Z. P.R. V.I. PUERTO RICO VIRGIN ISLANDS GUAM "
    "DISTRICT OF COLU ";

// The texts without their terminating NUL, joined end to end.
template <size_t... kSizes>
constexpr auto JoinFragments(const char (&... fragments)[kSizes]) {
  std::array<char, ((kSizes - 1) + ...)> joined{};
  size_t at = 0;
  auto append = [&](const char* fragment, size_t size) {
    for (size_t i = 0; i + 1 < size; ++i) joined[at++] = fragment[i];
  };
  (append(fragments, kSizes), ...);
  return joined;
}

constexpr auto kStateText1 = JoinFragments(kFragment1, kFragment2, kFragment3);
constexpr auto kStateText2 = JoinFragments(kFragment4, kFragment5, kFragment6);
constexpr auto kStateText3 = JoinFragments(kFragment7, kFragment8, kFragment9);
constexpr auto kStateText4 = JoinFragments(kFragment10, kFragment11, kFragment12);
static_assert(kStateText1.size() == 225 && kStateText2.size() == 193 && kStateText3.size() == 208 &&
              kStateText4.size() == 224);

// Searched one by one, so no match spans two of them.
constexpr std::array<std::string_view, 4> kStateTexts = {
    std::string_view(kStateText1.data(), kStateText1.size()),
    std::string_view(kStateText2.data(), kStateText2.size()),
    std::string_view(kStateText3.data(), kStateText3.size()),
    std::string_view(kStateText4.data(), kStateText4.size()),
};

// Words that name no state on their own ("YORK" of NEW YORK) or that name
// a Canadian province; the work text is matched as whole words.
constexpr std::array<std::string_view, 3> kExclusionLists = {
    " HAMSHIRE JERSEY YORK MEXICO ONTARIO ",
    " AB PE ON NT SK SASKATCHEWAN ALBERTA ",
    " NOVA SCOTIA NS PRINCE EDWARD IS ",
};

// A county-mode test. It holds when the work text contains the long form
// (or, with pieceOfLongForm, is a piece of it), or when it contains the
// two-letter form and the field is no longer than two characters.
struct CountyTest {
  std::string_view longForm;  // empty: no long-form test
  bool pieceOfLongForm;
  std::string_view shortForm;  // empty: no two-letter test
  PlaceVerdict verdict;
};

// In order; each test that holds overrides the ones before. Louisiana gets
// the parish term; the territories, the district and Alaska get no county
// term.
constexpr std::array<CountyTest, 9> kCountyTests = {{
    {"LOUISIANA", false, "LA", PlaceVerdict::kLouisiana},
    {"GUAM", false, "", PlaceVerdict::kNone},
    {"GUAM", true, "", PlaceVerdict::kNone},
    {"", false, "GU", PlaceVerdict::kNone},
    {"DISTRICT OF COLU", false, "", PlaceVerdict::kNone},
    {"", false, "DC", PlaceVerdict::kNone},
    {"PUERTO RICO", false, "PR", PlaceVerdict::kNone},
    {"VIRGIN ISLANDS", false, "VI", PlaceVerdict::kNone},
    {"ALASKA", false, "AK", PlaceVerdict::kNone},
}};

bool Contains(std::string_view text, std::string_view pattern) {
  return text.find(pattern) != std::string_view::npos;
}

// The text before the first NUL, upper-cased, trailing blanks removed; a
// field with no NUL in its 17 positions gives an empty work text.
std::string MakeWorkText(const NameField& field) {
  const int nul = FindFirstNul(field);
  if (nul == 0) return "";
  std::string work = UpperCased(field.substr(0, nul - 1));
  while (!work.empty() && work.back() == ' ') work.pop_back();
  return work;
}

bool OccursInStateText(std::string_view work) {
  for (std::string_view state : kStateTexts) {
    if (Contains(state, work)) return true;
  }
  return false;
}

bool LongFormTestHolds(const CountyTest& test, std::string_view work) {
  if (test.longForm.empty()) return false;
  return test.pieceOfLongForm ? Contains(test.longForm, work) : Contains(work, test.longForm);
}

bool ShortFormTestHolds(const CountyTest& test, std::string_view work, const NameField& field) {
  return !test.shortForm.empty() && Contains(work, test.shortForm) && CharAt(field, 3) == '\0';
}

PlaceVerdict ApplyCountyTests(PlaceVerdict verdict, std::string_view work, const NameField& field) {
  for (const CountyTest& test : kCountyTests) {
    if (LongFormTestHolds(test, work) || ShortFormTestHolds(test, work, field)) {
      verdict = test.verdict;
    }
  }
  return verdict;
}

bool IsExcluded(std::string_view work) {
  const std::string wrapped = " " + std::string(work) + " ";
  for (std::string_view list : kExclusionLists) {
    if (Contains(list, wrapped)) return true;
  }
  return false;
}

}  // namespace

PlaceVerdict ClassifyPlaceText(const NameField& field, PlaceMode mode) {
  const std::string work = MakeWorkText(field);
  // An empty pattern would be found in every state text.
  if (work.empty()) return PlaceVerdict::kNone;
  PlaceVerdict verdict =
      OccursInStateText(work) ? PlaceVerdict::kUnitedStates : PlaceVerdict::kNone;
  if (mode == PlaceMode::kCounty) verdict = ApplyCountyTests(verdict, work, field);
  if (IsExcluded(work)) verdict = PlaceVerdict::kNone;
  return verdict;
}

}  // namespace vortanelle
