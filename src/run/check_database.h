// vortanelle --check: whether the database in a directory is sound, read
// without changing anything, for systems that have no FRCHK.EXE.
#ifndef VORTANELLE_RUN_CHECK_DATABASE_H_
#define VORTANELLE_RUN_CHECK_DATABASE_H_

#include <string>

#include "files/file_system.h"
#include "paf/code_page.h"

namespace vortanelle {

// Exit status of a check that found problems.
constexpr int kProblemsFound = 1;

struct CheckResult {
  // 0 sound, kProblemsFound, or the error code of a file that could not
  // be read.
  int status = 0;
  // One line for each problem (the first 20 of each kind, then how many
  // more), then the notes of what a rebuild would change. Empty for a
  // sound database that a rebuild would leave as it is.
  std::string report;
  // Why the check could not be made; empty when it was.
  std::string error;
};

// Checks the directory as the user typed it, under a shared lock, reading
// the files in large blocks and writing nothing. Texts are shown
// converted from `page`.
CheckResult CheckDatabase(FileSystem& fs, const std::string& typed_directory, CodePage page);

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_CHECK_DATABASE_H_
