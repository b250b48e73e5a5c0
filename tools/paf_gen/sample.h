// The bundled sample database: real names and places, written the many
// ways users write them, so that every rule of a rebuild and of the place
// edits meets its case.
#ifndef VORTANELLE_TOOLS_PAF_GEN_SAMPLE_H_
#define VORTANELLE_TOOLS_PAF_GEN_SAMPLE_H_

#include "paf_gen/draft.h"
#include "paf_gen/random.h"

namespace vortanelle::paf_gen {

// Fills *draft with the sample's 300 individuals and 120 marriages.
void DraftSample(Random& random, Draft* draft);

}  // namespace vortanelle::paf_gen

#endif  // VORTANELLE_TOOLS_PAF_GEN_SAMPLE_H_
