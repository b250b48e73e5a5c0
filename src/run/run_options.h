// What the user chose at the option menu.
#ifndef VORTANELLE_RUN_RUN_OPTIONS_H_
#define VORTANELLE_RUN_RUN_OPTIONS_H_

namespace vortanelle {

struct RunOptions {
  char countyChoice = ' ';  // '1' add the county term, '2' delete it
  char stateChoice = ' ';   // '3' names to postal codes, '4' codes to names
  char usaChoice = ' ';     // '5' put "USA" in level four, '6' remove it
  // The level counties are entered in: '2' or '3'; ' ' until asked.
  char countyLevelBirthDeath = ' ';
  char countyLevelChristening = ' ';
  char countyLevelBurial = ' ';
  // The level states are entered in: '3' or '4'; ' ' until asked.
  char stateLevelBirthDeath = ' ';
  char stateLevelChristening = ' ';
  char stateLevelBurial = ' ';
  bool quitRequested = false;
};

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_RUN_OPTIONS_H_
