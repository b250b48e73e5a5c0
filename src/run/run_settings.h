// What the command line asks of a run, beside the choices of the menu.
#ifndef VORTANELLE_RUN_RUN_SETTINGS_H_
#define VORTANELLE_RUN_RUN_SETTINGS_H_

#include "paf/code_page.h"

namespace vortanelle {

struct RunSettings {
  // The DOS code page the texts are shown in (changes.txt); the data
  // files themselves are never converted.
  CodePage codePage = CodePage::k437;
};

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_RUN_SETTINGS_H_
