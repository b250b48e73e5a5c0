// Whether a place level names a United States state, Louisiana, or neither.
#ifndef VORTANELLE_PLACES_CLASSIFY_PLACE_H_
#define VORTANELLE_PLACES_CLASSIFY_PLACE_H_

#include <cstdint>

#include "paf/name_field.h"
#include "places/place_verdict.h"

namespace vortanelle {

// Plain mode asks whether a level names a state; county mode asks it of
// the level after a county, which decides the county's term.
enum class PlaceMode : uint8_t { kPlain, kCounty };

// Classifies a level's name field as the old name file gives it (trailing
// blanks already NUL). Plain mode gives 'S' or 'N'; county mode may also
// give 'P' for Louisiana and keeps territories, the district and Alaska at
// 'N', since they have no counties to mark.
PlaceVerdict ClassifyPlaceText(const NameField& field, PlaceMode mode);

}  // namespace vortanelle

#endif  // VORTANELLE_PLACES_CLASSIFY_PLACE_H_
