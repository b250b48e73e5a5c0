// Two-letter postal codes to full state and province names.
#ifndef VORTANELLE_PLACES_STATE_NAMES_H_
#define VORTANELLE_PLACES_STATE_NAMES_H_

#include "paf/name_field.h"

namespace vortanelle {

// Replaces a text of exactly two characters that is a code, in any letter
// case, by the full name in mixed case padded with NUL to 17 positions.
// "District of Columbia", "Northwest Territories" and "Prince Edward
// Island" are longer than a field and are given whole, without NUL; the
// name tree keeps what fits. Any other text is left unchanged.
void PostalCodeToState(NameField& text);

}  // namespace vortanelle

#endif  // VORTANELLE_PLACES_STATE_NAMES_H_
