// The option menu that picks the place-name edits of a run, and the
// questions about the level that counties or states are entered in.
// Draws on the console only; it never reaches a file.
#ifndef VORTANELLE_DIALOGUE_OPTION_MENU_H_
#define VORTANELLE_DIALOGUE_OPTION_MENU_H_

#include <cstdint>

#include <string_view>
#include "base/status.h"

#include "console/console.h"
#include "rebuild/run_options.h"

namespace vortanelle {

// Whose level the questions ask: the counties' or the states'.
enum class LevelFamily : uint8_t { kCounties, kStates };

// Shows the menu until 7 (begin processing) or Q (sets quitRequested).
// Keys 1 to 6 toggle their choice; a county or state choice newly set asks
// the three level questions of its family. Other keys are ignored.
// `notice`, when given, stands below the prompt on every drawing: what
// the start did to the files before the menu.
Status ShowOptionMenu(Console& console, RunOptions* options, std::string_view notice = {});

// Asks in which level the counties (keys 2 or 3) or the states (keys 3
// or 4) of birth and death, christening and burial places are entered,
// and stores the level each key gives.
Status AskLevelQuestions(Console& console, LevelFamily family, PlaceLevel* birthDeath,
                         PlaceLevel* christening, PlaceLevel* burial);

}  // namespace vortanelle

#endif  // VORTANELLE_DIALOGUE_OPTION_MENU_H_
