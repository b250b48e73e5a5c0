#include "rebuild/pass_rules.h"

namespace vortanelle {
namespace {

// The county verdict on the slot after a slot, as its class holds it.
constexpr std::array<PlaceVerdict, 3> kVerdicts = {PlaceVerdict::kNone, PlaceVerdict::kUnitedStates,
                                                   PlaceVerdict::kLouisiana};
// The bit of each step in a class's steps.
constexpr int kCountyStep = 1;
constexpr int kStateStep = 2;

static_assert(kClassesPerSteps == static_cast<int>(kVerdicts.size()) * 2,
              "a class's verdict and mark fill the classes of one set of steps");
static_assert((kCountyStep | kStateStep) < 1 << kMostEditSteps,
              "every step a slot can take has its bit under the limit of steps");
static_assert(kEditClasses - 1 <= UINT8_MAX, "a class fits the byte that holds it");

}  // namespace

PlaceVerdict VerdictOfClass(int edit_class) { return kVerdicts[edit_class / 2 % kVerdicts.size()]; }
bool ClassEdits(int edit_class) { return edit_class >= kClassesPerSteps; }
bool ClassMarksUsa(int edit_class) { return edit_class % 2 == 1; }

SlotClasses::SlotClasses(const SlotRules& rules) {
  for (int k = 1; k <= kIndividualSlotCount; ++k) {
    if (rules.Unedited(k)) continue;
    const int steps = (rules.county[k] ? kCountyStep : 0) | (rules.state[k] ? kStateStep : 0);
    base_[k] =
        static_cast<uint8_t>(steps * kClassesPerSteps + (rules.usaMark[k] != kNoPlace ? 1 : 0));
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
