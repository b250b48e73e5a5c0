// The generator's made-up databases: texts built from syllables, in a
// number and order the options choose.
#ifndef VORTANELLE_TOOLS_PAF_GEN_SYNTHETIC_H_
#define VORTANELLE_TOOLS_PAF_GEN_SYNTHETIC_H_

#include "paf_gen/draft.h"
#include "paf_gen/options.h"
#include "paf_gen/random.h"

namespace vortanelle::paf_gen {

// Fills *draft with options.individuals and options.marriages records
// naming options.names texts (every one of them, where there are enough
// live slots; the rest as texts of no record).
void DraftSynthetic(const Options& options, Random& random, Draft* draft);

}  // namespace vortanelle::paf_gen

#endif  // VORTANELLE_TOOLS_PAF_GEN_SYNTHETIC_H_
