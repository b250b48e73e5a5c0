#include "rebuild/pass_rules.h"

namespace vortanelle {
namespace {

// A class is steps * 6 + verdict * 2 + mark: steps 0 to 3 (county 1,
// state 2), the county verdict on the slot after it (none, United
// States, Louisiana) and whether it can set a "USA" mark.
constexpr std::array<PlaceVerdict, 3> kVerdicts = {PlaceVerdict::kNone, PlaceVerdict::kUnitedStates,
                                                   PlaceVerdict::kLouisiana};

}  // namespace

PlaceVerdict VerdictOfClass(int edit_class) { return kVerdicts[edit_class / 2 % 3]; }
bool ClassEdits(int edit_class) { return edit_class >= 6; }
bool ClassMarksUsa(int edit_class) { return edit_class % 2 == 1; }

SlotClasses::SlotClasses(const SlotRules& rules) {
  for (int k = 1; k <= kIndividualSlotCount; ++k) {
    if (rules.Unedited(k)) continue;
    const int steps = (rules.county[k] ? 1 : 0) + (rules.state[k] ? 2 : 0);
    base_[k] = static_cast<uint8_t>(steps * 6 + (rules.usaMark[k] != kNoPlace ? 1 : 0));
    if (rules.county[k]) county_ |= 1u << k;
  }
}

LevelFourChange LevelFourChangeOf(UsaChoice choice, int32_t level_four) {
  if (choice == UsaChoice::kPut) {
    return level_four == 0 ? LevelFourChange::kPutUsa : LevelFourChange::kKeep;
  }
  if (choice == UsaChoice::kRemove) return LevelFourChange::kClear;
  return LevelFourChange::kKeep;
}

}  // namespace vortanelle
