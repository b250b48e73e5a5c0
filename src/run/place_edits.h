// Which place editors change which name slot, and the "USA" choice.
//
// The rules depend only on the pass and the menu answers, so they are
// worked out once per run as a table of slots; each name then only looks
// up its slot. A classification reads the text that a slot pointed to in
// the old name file, never the edited current name.
#ifndef VORTANELLE_RUN_PLACE_EDITS_H_
#define VORTANELLE_RUN_PLACE_EDITS_H_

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
#include "run/change_log.h"
#include "run/run_options.h"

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
  // Every change of a level-four pointer is noted in `log`.
  PlaceEdits(const RunOptions& options, const OldNameFile& old_names, ChangeLog* log);

  const SlotRules& individual_rules() const { return individual_; }
  const SlotRules& marriage_rules() const { return marriage_; }

  // The county-mode verdict on the old name that `pointer` names (kNone
  // for 0), worked out once for each old record: the verdict for a county
  // slot is that of the slot after it, as it was read.
  Status CountyVerdict(int32_t pointer, PlaceVerdict* verdict);

  // Edits the name of slot k with the county and state steps that its
  // rules name, `county_verdict` being CountyVerdict of slot k + 1. Each
  // step that changed the name is added to `edits`. The result depends on
  // nothing else, so it holds for every slot of the kind with the same
  // old name and verdict.
  void EditName(const SlotRules& rules, int k, PlaceVerdict county_verdict, NameField& name,
                SlotEdits* edits) const;

  // Sets the "USA" mark of the place of slot k where its rules say so:
  // with choice 5 when the old name the slot held is a United States
  // place, with choice 6 when `name`, as edited, holds "USA".
  Status MarkUsa(const SlotRules& rules, int k, int32_t old_pointer, const NameField& name);

  // After the last slot: points the level-four slot of each marked place
  // of `record`, of the pass's kind, at the "USA" record (choice 5, only
  // where level four is empty) or at no name (choice 6), then clears the
  // marks. `where` is the record.
  void ApplyUsaLevelFour(const SlotRules& rules, uint8_t* record, RecordRef where);

 private:
  // The verdict in `mode` on the old name of `pointer`, kept in `known`
  // (0 while not worked out) so that each old record is classified once.
  Status Classify(int32_t pointer, PlaceMode mode, std::vector<uint8_t>& known,
                  PlaceVerdict* verdict) const;
  Status ClassifyOnce(int32_t pointer, PlaceMode mode, std::vector<uint8_t>& known,
                      PlaceVerdict* verdict) const;
  Status MarkPlace(int place, int32_t old_pointer, const NameField& name);

  const RunOptions& options_;
  const OldNameFile& old_names_;
  ChangeLog* log_;
  SlotRules individual_;
  SlotRules marriage_;
  std::vector<uint8_t> county_verdicts_;  // by old record
  std::vector<uint8_t> usa_verdicts_;
  std::array<bool, 4> marks_{};
  EditTallies usa_put_;
  // The level-four text of each place marked for choice 6.
  std::array<std::string, 4> marked_texts_;
};

// Called for every edited slot, so the common answers, a slot that sets
// no mark and a verdict already worked out, are given here without a call.
inline Status PlaceEdits::MarkUsa(const SlotRules& rules, int k, int32_t old_pointer,
                                  const NameField& name) {
  const int place = rules.usaMark[k];
  if (place == kNoPlace) return Status::Ok();
  return MarkPlace(place, old_pointer, name);
}

inline Status PlaceEdits::Classify(int32_t pointer, PlaceMode mode, std::vector<uint8_t>& known,
                                   PlaceVerdict* verdict) const {
  if (pointer > 0 && static_cast<size_t>(pointer) < known.size() && known[pointer] != 0) {
    *verdict = static_cast<PlaceVerdict>(known[pointer]);
    return Status::Ok();
  }
  return ClassifyOnce(pointer, mode, known, verdict);
}

inline Status PlaceEdits::CountyVerdict(int32_t pointer, PlaceVerdict* verdict) {
  return Classify(pointer, PlaceMode::kCounty, county_verdicts_, verdict);
}

inline void PlaceEdits::ApplyUsaLevelFour(const SlotRules& rules, uint8_t* record,
                                          RecordRef where) {
  for (int place = 0; place < rules.places; ++place) {
    if (!marks_[place]) continue;
    const int low = rules.levelFourOffset[place];
    const NameSlot slot{WordFromBytes(record[low], record[low + 1]), low, low + 1};
    if (options_.usaChoice == UsaChoice::kPut && slot.value == 0) {
      PutSlotValue(record, kUsaRecord, slot.lowOffset, slot.highOffset);
      // Always the same edit: its tally is found once.
      if (usa_put_.count == 0) usa_put_ = log_->TallyFor(EditKind::kUsaPut, "", "USA");
      log_->NoteEdits(usa_put_, where);
    } else if (options_.usaChoice == UsaChoice::kRemove) {
      PutSlotValue(record, 0, slot.lowOffset, slot.highOffset);
      log_->NoteEdit(EditKind::kUsaRemoved, marked_texts_[place], "", where);
    }
  }
  marks_.fill(false);
}

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_PLACE_EDITS_H_
