// Which place editors change which name slot, and the "USA" choice.
//
// The rules depend only on the pass and the menu answers, so they are
// worked out once per run as a table of slots; each name then only looks
// up its slot. A classification reads the text that a slot pointed to in
// the old name file, never the edited current name. Nothing here reads
// or writes a file: the old names come through OldNameFile.
#ifndef VORTANELLE_REBUILD_PLACE_EDITS_H_
#define VORTANELLE_REBUILD_PLACE_EDITS_H_

#include <array>
#include <cstdint>
#include <vector>

#include "base/status.h"
#include "paf/name_field.h"
#include "paf/name_tree.h"
#include "paf/old_name_file.h"
#include "paf/records.h"
#include "places/classify_place.h"
#include "places/place_verdict.h"
#include "rebuild/change_log.h"
#include "rebuild/run_options.h"

namespace vortanelle {

constexpr int kNoPlace = -1;

// What the edits do at each slot of one pass, indexed by slot number.
struct SlotRules {
  std::array<bool, kIndividualSlotCount + 1> county{};
  std::array<bool, kIndividualSlotCount + 1> state{};
  // The place whose "USA" mark the slot can set, or kNoPlace.
  std::array<int, kIndividualSlotCount + 1> usaMark{};
  // Where the low byte of the level-four slot of each place the pass
  // knows lies in its record.
  std::array<int, 4> levelFourOffset{};
  int places = 0;

  // Bit k set: some edit looks at the name of slot k.
  uint32_t editedSlots = 0;

  // No edit looks at the name of slot k.
  bool Unedited(int k) const { return (editedSlots >> k & 1) == 0; }
};

SlotRules IndividualSlotRules(const RunOptions& options);
SlotRules MarriageSlotRules(const RunOptions& options);

class PlaceEdits {
 public:
  PlaceEdits(const RunOptions& options, const OldNameFile& old_names);

  const SlotRules& individual_rules() const { return individual_; }
  const SlotRules& marriage_rules() const { return marriage_; }
  UsaChoice usa_choice() const { return options_.usaChoice; }

  // The county-mode verdict on the old name that `pointer` names (kNone
  // for 0 or a record the old file does not hold): the verdict for a
  // county slot is that of the slot after it, as it was read.
  PlaceVerdict CountyVerdictOf(int32_t pointer) const {
    return Verdict(pointer, PlaceMode::kCounty, county_verdicts_);
  }

  // Edits the name of slot k with the county and state steps that its
  // rules name, `county_verdict` being CountyVerdictOf slot k + 1. Each
  // step that changed the name is added to `edits`; false when `edits`
  // had no room for one. The result depends on nothing else, so it holds
  // for every slot of the kind with the same old name and verdict.
  [[nodiscard]] bool EditName(const SlotRules& rules, int k, PlaceVerdict county_verdict,
                              NameField& name, SlotEdits* edits) const;

  // Whether a slot that can set its place's "USA" mark sets it, given the
  // old name the slot held and that name as edited: with choice 5 when
  // the old name is a United States place, with choice 6 when the edited
  // name holds "USA". A marked place then gets, after the record's last
  // slot, the "USA" record in its level four where that is empty (choice
  // 5), or no name there (choice 6).
  bool MarksUsa(int32_t old_pointer, const NameField& name) const;

 private:
  const RunOptions& options_;
  const OldNameFile& old_names_;
  SlotRules individual_;
  SlotRules marriage_;
  // The verdict in `mode` on the old name of `pointer`, worked out the
  // first time it is asked for. A pointer past the old records the file
  // holds names no place.
  PlaceVerdict Verdict(int32_t pointer, PlaceMode mode, std::vector<char>& known) const {
    if (static_cast<size_t>(pointer) >= known.size()) return PlaceVerdict::kNone;
    const char verdict = known[pointer];
    return verdict != 0 ? static_cast<PlaceVerdict>(verdict) : Classify(pointer, mode, known);
  }
  PlaceVerdict Classify(int32_t pointer, PlaceMode mode, std::vector<char>& known) const;

  // By old record the old file holds, record 0 (no name) included; 0
  // while not worked out.
  mutable std::vector<char> county_verdicts_;
  mutable std::vector<char> usa_verdicts_;
};

}  // namespace vortanelle

#endif  // VORTANELLE_REBUILD_PLACE_EDITS_H_
