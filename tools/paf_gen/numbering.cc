/*
 * Fixes which NAME2.DAT record each text gets and writes those numbers into the draft's records.
 * WalkSlots is the one walk behind both the order of the names and the count of live ones.
 * OrderNames must finish before StoreAllSlots, because each orphan it puts in moves the texts
 * after it up by one record.
 */
#include "paf_gen/numbering.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace vortanelle::paf_gen {
namespace {

// Calls `visit(id, live)` for every slot text in the order a rebuild walks
// the records: individuals by RIN, slots in order, then marriages.
template <typename Visit>
void WalkSlots(const Draft& draft, Visit visit) {
  for (size_t rin = 1; rin < draft.individuals.size(); ++rin) {
    // Only an upper-case 'D' marks a deleted record; one flagged 'd' counts as live.
    bool live = draft.individuals[rin][kIndividualFlagOffset] != 'D';
    for (TextId id : draft.individualTexts[rin]) {
      if (id != kNoText) visit(id, live);
    }
  }
  for (size_t mrin = 1; mrin < draft.marriages.size(); ++mrin) {
    bool live = draft.marriages[mrin][kMarriageFlagOffset] != 'D';
    for (TextId id : draft.marriageTexts[mrin]) {
      if (id != kNoText) visit(id, live);
    }
  }
}

template <size_t N, size_t M>
void StoreSlots(const std::array<TextId, M>& ids, const std::array<int, M>& offsets,
                const std::vector<int>& recordOf, std::array<uint8_t, N>& bytes) {
  for (size_t slot = 0; slot < M; ++slot) {
    if (ids[slot] != kNoText) PutWord(&bytes[offsets[slot]], recordOf[ids[slot]]);
  }
}

}  // namespace

std::vector<TextId> OrderNames(Random& random, const Draft& draft) {
  std::vector<bool> seen(draft.texts.size());
  std::vector<TextId> order;
  WalkSlots(draft, [&](TextId id, bool) {
    if (!seen[id]) {
      seen[id] = true;
      order.push_back(id);
    }
  });
  // An orphan that a record uses after all already has its place and is skipped. The random
  // position runs from 0 to order.size(), so it may also come first or last.
  for (TextId id : draft.orphans) {
    if (seen[id]) continue;
    seen[id] = true;
    order.insert(order.begin() + static_cast<ptrdiff_t>(random.Below(order.size() + 1)), id);
  }
  return order;
}

size_t CountLiveNames(const Draft& draft) {
  std::set<std::string> keys;
  WalkSlots(draft, [&](TextId id, bool live) {
    if (live) {
      // The key is made from the stored form, so texts that agree in their first 16 characters
      // count once.
      keys.insert(ComparisonKey(StoredText(draft.texts.text(id), draft.texts.padding(id))));
    }
  });
  return keys.size();
}

void StoreAllSlots(const std::vector<TextId>& order, Draft* draft) {
  std::vector<int> recordOf(draft->texts.size(), 0);
  for (size_t i = 0; i < order.size(); ++i) {
    // Record 0 is the header and record 1 the root, so order[0] gets 2.
    recordOf[order[i]] = static_cast<int>(i) + 2;
  }
  for (size_t rin = 1; rin < draft->individuals.size(); ++rin) {
    StoreSlots(draft->individualTexts[rin], kIndividualSlotOffsets, recordOf,
               draft->individuals[rin]);
  }
  for (size_t mrin = 1; mrin < draft->marriages.size(); ++mrin) {
    StoreSlots(draft->marriageTexts[mrin], kMarriageSlotOffsets, recordOf, draft->marriages[mrin]);
  }
}

}  // namespace vortanelle::paf_gen
