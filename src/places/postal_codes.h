// State and province names to two-letter postal codes.
#ifndef VORTANELLE_PLACES_POSTAL_CODES_H_
#define VORTANELLE_PLACES_POSTAL_CODES_H_

#include "paf/name_field.h"

namespace vortanelle {

// Replaces a text naming a United States state, district or territory, or
// a Canadian province or territory, in any letter case, by its code
// followed by 15 NULs; a text that names none is left unchanged.
void StateToPostalCode(NameField& text);

}  // namespace vortanelle

#endif  // VORTANELLE_PLACES_POSTAL_CODES_H_
