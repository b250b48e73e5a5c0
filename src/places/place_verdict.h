// The verdict on one place level: a United States state, Louisiana, or
// neither.
#ifndef VORTANELLE_PLACES_PLACE_VERDICT_H_
#define VORTANELLE_PLACES_PLACE_VERDICT_H_

namespace vortanelle {

enum class PlaceVerdict : char {
  kUnitedStates = 'S',  // county edits use the county terms
  kLouisiana = 'P',     // county edits use the parish terms
  kNone = 'N',          // no county edit, no "USA"
};

}  // namespace vortanelle

#endif  // VORTANELLE_PLACES_PLACE_VERDICT_H_
