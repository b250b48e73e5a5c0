/*
 * Turns a two-letter code held in a field into the full state or province name. PostalCodeToState
 * first rejects a text with anything at position 3, then upper-cases the two characters and walks
 * kStateNames until a code is equal. A match overwrites the field and pads it; without one the
 * field is not touched.
 */
#include "places/state_names.h"

#include <array>
#include <string_view>

#include "places/field_positions.h"

namespace vortanelle {
namespace {

struct StateName {
  // Must be written in capitals, because the characters looked up are upper-cased before they are
  // compared.
  std::string_view code;
  std::string_view name;
};

// The codes of the postal-code editor; no code stands in two rows.
constexpr std::array<StateName, 67> kStateNames = {{
    {"AL", "Alabama"},        {"AK", "Alaska"},
    {"AZ", "Arizona"},        {"AR", "Arkansas"},
    {"CA", "California"},     {"CZ", "Canal Zone"},
    {"CO", "Colorado"},       {"CT", "Connecticut"},
    {"DE", "Delaware"},       {"DC", "District of Columbia"},
    {"FL", "Florida"},        {"GA", "Georgia"},
    {"GU", "Guam"},           {"HI", "Hawaii"},
    {"ID", "Idaho"},          {"IL", "Illinois"},
    {"IN", "Indiana"},        {"IA", "Iowa"},
    {"KS", "Kansas"},         {"KY", "Kentucky"},
    {"LA", "Louisiana"},      {"ME", "Maine"},
    {"MD", "Maryland"},       {"MA", "Massachusetts"},
    {"MI", "Michigan"},       {"MN", "Minnesota"},
    {"MS", "Mississippi"},    {"MO", "Missouri"},
    {"MT", "Montana"},        {"NE", "Nebraska"},
    {"NV", "Nevada"},         {"NH", "New Hampshire"},
    {"NJ", "New Jersey"},     {"NM", "New Mexico"},
    {"NY", "New York"},       {"NC", "North Carolina"},
    {"ND", "North Dakota"},   {"OH", "Ohio"},
    {"OK", "Oklahoma"},       {"OR", "Oregon"},
    {"PA", "Pennsylvania"},   {"PR", "Puerto Rico"},
    {"RI", "Rhode Island"},   {"SC", "South Carolina"},
    {"SD", "South Dakota"},   {"TN", "Tennessee"},
    {"TX", "Texas"},          {"UT", "Utah"},
    {"VT", "Vermont"},        {"VA", "Virginia"},
    {"VI", "Virgin Islands"}, {"WA", "Washington"},
    {"WV", "West Virginia"},  {"WI", "Wisconsin"},
    {"WY", "Wyoming"},        {"BC", "British Columbia"},
    {"MB", "Manitoba"},       {"AB", "Alberta"},
    {"NB", "New Brunswick"},  {"NF", "Newfoundland"},
    {"NS", "Nova Scotia"},    {"NT", "Northwest Territories"},
    {"ON", "Ontario"},        {"PE", "Prince Edward Island"},
    {"PQ", "Quebec"},         {"SK", "Saskatchewan"},
    {"YT", "Yukon"},
}};

}  // namespace

// Texts shorter than two characters need no test of their own: "N" gives the key N and NUL, which
// equals no code in the table, so the field stays as it was.
void PostalCodeToState(NameField& text) {
  // Only a text of exactly two characters is a code; what follows the NUL
  // at position 3 is not looked at.
  if (CharAt(text, 3) != '\0') return;
  const char code[] = {UpperCaseChar(CharAt(text, 1)), UpperCaseChar(CharAt(text, 2))};
  for (const StateName& state : kStateNames) {
    // The length 2 is passed because code has no NUL at its end.
    if (state.code == std::string_view(code, 2)) {
      // The assignment replaces the whole string, so leftovers after the old code go too, and the
      // field is now as long as the name: 8 characters for "New York".
      text = state.name;
      // Brings a short name back to 17 positions, here with 9 NULs; a name already longer, such as
      // "District of Columbia", keeps its length.
      PadNameField(text);
      return;
    }
  }
}

}  // namespace vortanelle
