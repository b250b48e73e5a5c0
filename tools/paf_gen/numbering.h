// Gives the draft's texts their NAME2.DAT record numbers and stores them
// in the name slots.
#ifndef VORTANELLE_TOOLS_PAF_GEN_NUMBERING_H_
#define VORTANELLE_TOOLS_PAF_GEN_NUMBERING_H_

#include <cstddef>
#include <vector>

#include "paf_gen/draft.h"
#include "paf_gen/random.h"

namespace vortanelle::paf_gen {

// The texts in the order of their NAME2.DAT records from record 2 on: the
// order of first use, as if they had been typed with the records, and the
// texts no record uses put in at random places.
std::vector<TextId> OrderNames(Random& random, const Draft& draft);

// The number of texts live records use, counting texts that differ only
// in letter case or in trailing blanks once, as a rebuild does.
size_t CountLiveNames(const Draft& draft);

// Stores in each name slot the record number of its text under `order`.
void StoreAllSlots(const std::vector<TextId>& order, Draft* draft);

}  // namespace vortanelle::paf_gen

#endif  // VORTANELLE_TOOLS_PAF_GEN_NUMBERING_H_
