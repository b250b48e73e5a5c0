// The rules of a pass: what a record's slots become, given what each old
// name in each kind of slot goes to. Nothing here reads or writes a file;
// the runner (passes.cc) feeds the records in blocks and works out, the
// first time a pair of old name and kind of slot is met, what it goes to.
#ifndef VORTANELLE_REBUILD_PASS_RULES_H_
#define VORTANELLE_REBUILD_PASS_RULES_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "base/status.h"
#include "paf/name_tree.h"
#include "paf/records.h"
#include "rebuild/change_log.h"
#include "rebuild/place_edits.h"

namespace vortanelle {

// What the two passes need to know of their record kind.
template <class Record>
struct PassKind;

template <>
struct PassKind<IndividualRecord> {
  static constexpr char kPass = 'I';
  static constexpr size_t kSize = kIndividualRecordSize;
  static constexpr int kSlots = kIndividualSlotCount;
  static constexpr const auto& kOffsets = kIndividualSlotOffsets;
  static constexpr size_t kFlagOffset = kIndividualFlagOffset;
  static constexpr bool IsPlaceSlot(int k) { return IsIndividualPlaceSlot(k); }
  static constexpr int64_t ChangeLog::*kRewritten = &ChangeLog::individualsRewritten;
  static constexpr int64_t ChangeLog::*kDeleted = &ChangeLog::individualsDeleted;
  static const SlotRules& Rules(const PlaceEdits& e) { return e.individual_rules(); }
};

template <>
struct PassKind<MarriageRecord> {
  static constexpr char kPass = 'M';
  static constexpr size_t kSize = kMarriageRecordSize;
  static constexpr int kSlots = kMarriageSlotCount;
  static constexpr const auto& kOffsets = kMarriageSlotOffsets;
  static constexpr size_t kFlagOffset = kMarriageFlagOffset;
  static constexpr bool IsPlaceSlot(int k) { return IsMarriagePlaceSlot(k); }
  static constexpr int64_t ChangeLog::*kRewritten = &ChangeLog::marriagesRewritten;
  static constexpr int64_t ChangeLog::*kDeleted = &ChangeLog::marriagesDeleted;
  static const SlotRules& Rules(const PlaceEdits& e) { return e.marriage_rules(); }
};

// The old pointer in slot k of a record of kind Kind, or 0 past the last
// slot, where no name is held.
template <class Kind>
int32_t OldPointer(const uint8_t* bytes, int k) {
  if (k > Kind::kSlots) return 0;
  const int low = Kind::kOffsets[k - 1];
  return WordFromBytes(bytes[low], bytes[low + 1]);
}

// What the edits of a slot do depends only on the steps its rules name,
// the county verdict on the name of the slot after it, and whether it
// can set a "USA" mark: a class of slot. Every slot of one class with
// the same old name has the same outcome. Class 0, no edit at all, is
// that of every slot no edit looks at. A class is
// steps * kClassesPerSteps + verdict * 2 + mark: `steps` has a bit for
// each step the slot takes (county 1, state 2), under kMostEditSteps.
constexpr int kClassesPerSteps = 3 * 2;  // verdicts (none, United States, Louisiana), mark
constexpr int kEditClasses = (1 << kMostEditSteps) * kClassesPerSteps;

PlaceVerdict VerdictOfClass(int edit_class);
// Whether slots of the class have a county or state step.
bool ClassEdits(int edit_class);
// Whether slots of the class can set their place's "USA" mark.
bool ClassMarksUsa(int edit_class);

// The classes of a pass's slots.
class SlotClasses {
 public:
  explicit SlotClasses(const SlotRules& rules);
  // Whether the class of slot k takes the verdict on the slot after it.
  bool TakesVerdict(int k) const { return (county_ >> k & 1) != 0; }
  // The class of slot k of a record whose slot k + 1 holds a name with
  // the county verdict `next` (ignored where the class takes none).
  int Of(int k, PlaceVerdict next) const {
    if (!TakesVerdict(k)) return base_[k];
    return base_[k] + 2 * (next == PlaceVerdict::kUnitedStates ? 1
                           : next == PlaceVerdict::kLouisiana  ? 2
                                                               : 0);
  }

 private:
  std::array<uint8_t, kIndividualSlotCount + 2> base_{};
  uint32_t county_ = 0;  // bit k: slot k takes the verdict of slot k + 1
};

// What a slot of one class that names one old name goes to, found when
// the pass first meets the pair and shared by every later slot: in four
// bytes, so that the common slot reads one small table. 0 while the pair
// is not met. A name kept as it was and setting no mark has its node
// there, marked counted when its uses are to be counted (a name with a
// twin, which may share the node: FindNameTwins); any other has its
// outcome's place in the pass's outcomes.
class SlotCode {
 public:
  static constexpr uint32_t kNotMet = 0;
  static uint32_t OfNode(int32_t node, bool counted = false) {
    return static_cast<uint32_t>(node) | (counted ? kCountedBit : 0);
  }
  static uint32_t OfOutcome(size_t index) { return kOutcomeBit | static_cast<uint32_t>(index); }
  static bool HasOutcome(uint32_t code) { return (code & kOutcomeBit) != 0; }
  static bool Counted(uint32_t code) { return (code & (kOutcomeBit | kCountedBit)) == kCountedBit; }
  static int32_t Node(uint32_t code) { return static_cast<int32_t>(code & 0xFFFF); }
  static size_t Outcome(uint32_t code) { return code & ~kOutcomeBit; }

 private:
  static constexpr uint32_t kOutcomeBit = 1u << 31;
  static constexpr uint32_t kCountedBit = 1u << 30;
};

// What a changed name, or one that sets a mark, goes to and counts.
struct SlotOutcome {
  int32_t node = 0;
  bool changed = false;  // by the edits
  bool usa = false;      // sets its place's "USA" mark
  bool counted = false;  // kept as it was, with its uses counted (SlotCode)
  int tallyCount = 0;    // of the name's edits
  std::array<EditTally*, kMostEditSteps> tallies{};
  EditTally* removal = nullptr;  // of a "USA" it takes out of level four
};

// What a marked place's level four becomes: with choice 5 the "USA"
// record where it is empty, with choice 6 no name; kKeep otherwise.
enum class LevelFourChange { kKeep, kPutUsa, kClear };
LevelFourChange LevelFourChangeOf(UsaChoice choice, int32_t level_four);

// Rewrites the slots of one live record in place, in ascending order: a
// county slot's class reads the slot after it, which still holds its old
// pointer. `code_of(edit_class, k, old_record, next_old_record)` (the
// latter 0 where the class takes no verdict) gives a
// pair's code, working it out when the pair was not met, or kNotMet where
// that failed, which ends the record there and gives false; `outcomes`
// are those the codes name;
// `note(tally)` counts one more place for a tally (nullptr: the "USA"
// put into level four), `keep(old_record, k)` one more use of slot k that
// kept its old name as it was, for the names whose uses are counted (see
// SlotCode). After the last slot the places marked "USA" get
// their level four. `highest` grows to the highest node a slot now names,
// so that the records can be checked as they go out without another walk.
template <class Kind, class CodeOf, class Note, class Keep>
bool RewriteRecord(const SlotRules& rules, const SlotClasses& classes, const PlaceEdits& edits,
                   const std::vector<SlotOutcome>& outcomes, uint8_t* bytes, int32_t& highest,
                   CodeOf&& code_of, Note&& note, Keep&& keep) {
  // By place: the outcome that marked it, by its place in `outcomes`,
  // which a later slot of the record may still grow.
  constexpr size_t kUnmarked = ~size_t{0};
  std::array<size_t, 4> marked_by{kUnmarked, kUnmarked, kUnmarked, kUnmarked};
  for (int k = 1; k <= Kind::kSlots; ++k) {
    const int32_t old_record = OldPointer<Kind>(bytes, k);
    if (old_record == 0) continue;
    // The slot after it matters only to a class that takes its verdict.
    const bool takes_verdict = classes.TakesVerdict(k);
    const int32_t next = takes_verdict ? OldPointer<Kind>(bytes, k + 1) : 0;
    const int edit_class =
        classes.Of(k, takes_verdict ? edits.CountyVerdictOf(next) : PlaceVerdict::kNone);
    const uint32_t code = code_of(edit_class, k, old_record, next);
    if (code == SlotCode::kNotMet) return false;
    int32_t node = SlotCode::Node(code);
    if (SlotCode::HasOutcome(code)) {
      const SlotOutcome& outcome = outcomes[SlotCode::Outcome(code)];
      node = outcome.node;
      for (int i = 0; i < outcome.tallyCount; ++i) note(outcome.tallies[i]);
      if (outcome.usa && rules.usaMark[k] != kNoPlace) {
        marked_by[rules.usaMark[k]] = SlotCode::Outcome(code);
      }
      if (outcome.counted) keep(old_record, k);
    } else if (SlotCode::Counted(code)) {
      keep(old_record, k);
    }
    const int low = Kind::kOffsets[k - 1];
    PutSlotValue(bytes, node, low, low + 1);
    highest = std::max(highest, node);
  }
  for (int place = 0; place < rules.places; ++place) {
    if (marked_by[place] == kUnmarked) continue;
    const int low = rules.levelFourOffset[place];
    switch (LevelFourChangeOf(edits.usa_choice(), WordFromBytes(bytes[low], bytes[low + 1]))) {
      case LevelFourChange::kPutUsa:
        PutSlotValue(bytes, kUsaRecord, low, low + 1);
        highest = std::max(highest, kUsaRecord);
        note(nullptr);
        break;
      case LevelFourChange::kClear:
        PutSlotValue(bytes, 0, low, low + 1);
        note(outcomes[marked_by[place]].removal);
        break;
      case LevelFourChange::kKeep:
        break;
    }
  }
  return true;
}

}  // namespace vortanelle

#endif  // VORTANELLE_REBUILD_PASS_RULES_H_
