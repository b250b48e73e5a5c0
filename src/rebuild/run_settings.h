// What the command line asks of a run, beside the choices of the menu.
// Plain data, for the modes and the rebuild.
#ifndef VORTANELLE_REBUILD_RUN_SETTINGS_H_
#define VORTANELLE_REBUILD_RUN_SETTINGS_H_

#include <string>

#include "paf/code_page.h"

namespace vortanelle {

struct RunSettings {
  // The DOS code page the texts are shown in (changes.txt); the data
  // files themselves are never converted.
  CodePage codePage = CodePage::k437;
  // The whole run is made and checked, but nothing is put in place: the
  // work files go again and no backup folder is made.
  bool dryRun = false;
  // Where a dry run writes its record of changes; empty: standard output.
  std::string reportPath;
  // The batch form rebuilds even when its first look at the database
  // finds problems.
  bool force = false;
  // The most threads the run uses, its own included (--threads; 0 when not
  // given). The run's own thread does all the work; unless this is 1, the
  // new files are flushed on threads of their own while it goes on, which
  // wait for the disk and take no processor. Any number gives the same
  // files and the same record of changes.
  int threads = 0;
};

constexpr int kMostThreads = 1024;

}  // namespace vortanelle

#endif  // VORTANELLE_REBUILD_RUN_SETTINGS_H_
