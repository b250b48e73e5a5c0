// What the user chose at the option menu. Plain data, for the rebuild
// and the dialogue alike.
#ifndef VORTANELLE_REBUILD_RUN_OPTIONS_H_
#define VORTANELLE_REBUILD_RUN_OPTIONS_H_

#include <cstdint>

namespace vortanelle {

// Options 1 and 2 of the menu.
enum class CountyChoice : uint8_t { kNone, kAddTerm, kDeleteTerm };
// Options 3 and 4.
enum class StateChoice : uint8_t { kNone, kNamesToCodes, kCodesToNames };
// Options 5 and 6: "USA" put in level four, or taken out of it.
enum class UsaChoice : uint8_t { kNone, kPut, kRemove };

// The level a place's counties (2 or 3) or states (3 or 4) are entered
// in, as a level question was answered; kUnasked until it is.
enum class PlaceLevel : uint8_t { kUnasked = 0, kTwo = 2, kThree = 3, kFour = 4 };

// The level's number, 2 to 4 (0 unasked).
constexpr int LevelNumber(PlaceLevel level) { return static_cast<int>(level); }
// The key that answers a level question with it: '2' to '4', ' ' unasked.
constexpr char LevelDigit(PlaceLevel level) {
  return level == PlaceLevel::kUnasked ? ' ' : static_cast<char>('0' + LevelNumber(level));
}

struct RunOptions {
  CountyChoice countyChoice = CountyChoice::kNone;
  StateChoice stateChoice = StateChoice::kNone;
  UsaChoice usaChoice = UsaChoice::kNone;
  PlaceLevel countyLevelBirthDeath = PlaceLevel::kUnasked;
  PlaceLevel countyLevelChristening = PlaceLevel::kUnasked;
  PlaceLevel countyLevelBurial = PlaceLevel::kUnasked;
  PlaceLevel stateLevelBirthDeath = PlaceLevel::kUnasked;
  PlaceLevel stateLevelChristening = PlaceLevel::kUnasked;
  PlaceLevel stateLevelBurial = PlaceLevel::kUnasked;
  bool quitRequested = false;
};

}  // namespace vortanelle

#endif  // VORTANELLE_REBUILD_RUN_OPTIONS_H_
