// Adding and deleting the county term (" Co.") or, for Louisiana, the
// parish term (" Par.") on the county level of a place.
#ifndef VORTANELLE_PLACES_COUNTY_TERMS_H_
#define VORTANELLE_PLACES_COUNTY_TERMS_H_

#include "paf/name_field.h"
#include "places/place_verdict.h"

namespace vortanelle {

// Brings the other written forms of the term into " Co." or " Par." and
// appends it when missing, cutting the text to make room within 16
// characters. With 'S', a text that already ends in a parish term is
// handled as a parish. A verdict other than 'S' or 'P' changes nothing.
void AddCountyTerm(NameField& text, PlaceVerdict verdict);

// Cuts a county or parish term, and everything after it, off the text.
// A verdict other than 'S' or 'P' changes nothing.
void DeleteCountyTerm(NameField& text, PlaceVerdict verdict);

// Whether adding the term to `before` gave `after` by cutting letters of
// the name itself to fit within 16 characters: what is left of `after`
// without its term is shorter than `before` without one.
bool CountyTermCutName(const NameField& before, const NameField& after);

}  // namespace vortanelle

#endif  // VORTANELLE_PLACES_COUNTY_TERMS_H_
