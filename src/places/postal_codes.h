// State and province names to two-letter postal codes.
#ifndef VORTANELLE_PLACES_POSTAL_CODES_H_
#define VORTANELLE_PLACES_POSTAL_CODES_H_

#include <array>
#include <string_view>

#include "paf/name_field.h"

namespace vortanelle {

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

// The rows of the editor in the order they are tried.
const std::array<PostalRule, 67>& PostalRules();

// Replaces a text naming a United States state, district or territory, or
// a Canadian province or territory, in any letter case, by its code
// followed by 15 NULs; a text that names none is left unchanged.
void StateToPostalCode(NameField& text);

}  // namespace vortanelle

#endif  // VORTANELLE_PLACES_POSTAL_CODES_H_
