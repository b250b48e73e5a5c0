// vortanelle --check: whether the database in a directory is sound, read
// without changing anything, for systems that have no FRCHK.EXE. Opens
// files for reading only and makes no entry.
#ifndef VORTANELLE_RUN_CHECK_DATABASE_H_
#define VORTANELLE_RUN_CHECK_DATABASE_H_

#include <cstdint>
#include <string>
#include <vector>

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
  // more), then the notes of what a rebuild would change; for a sound
  // database, the notes and then a line that says what was checked.
  std::string report;
  // Why the check could not be made; empty when it was.
  std::string error;
};

// Checks the directory as the user typed it, under a shared lock, reading
// the files in large blocks and writing nothing. Texts are shown
// converted from `page`.
CheckResult CheckDatabase(FileSystem& fs, const std::string& typed_directory, CodePage page);

// "1 problem", "3 problems".
std::string ProblemCount(int64_t problems);

// What a rebuild looks at before it changes anything: the part of the
// check that tells whether the files hold what a rebuild reads (whole
// records, every link of the name file inside it, every slot of a live
// record naming a record), not the tree's order, which a rebuild does
// not use, nor the notes. Made in the directory as normalised, under the
// lock the run holds; a file that is missing or cannot be read adds
// nothing, as the rebuild reports it where it always has.
struct LookResult {
  int64_t problems = 0;
  // As --check writes them, the first 20 of each kind and then a count.
  std::vector<std::string> lines;
};
LookResult LookBeforeRebuild(FileSystem& fs, const std::string& directory);

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_CHECK_DATABASE_H_
