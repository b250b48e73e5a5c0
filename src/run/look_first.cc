#include "run/look_first.h"

#include <vector>

#include "console/text_wrap.h"
#include "dialogue/start_screens.h"
#include "run/check_database.h"

namespace vortanelle {
namespace {

// The problem lines take rows 9 to 16; what does not fit is left to
// --check.
constexpr int kFirstProblemRow = 9;
constexpr int kLastProblemRow = 16;

constexpr PlacedLine kDamageScreenEnd[] = {
    {1, 18, "The rebuild keeps whatever texts the damaged records hold. \"vortanelle --check\"", 1},
    {0, 0, "lists all the problems, and notes what a rebuild would change.", 0},
    {12, 22, "Press <^P>rocede to rebuild anyway or <Q>uit to terminate", 0},
};

Status ShowDamageScreen(Console& console, const LookResult& look) {
  VORTANELLE_RETURN_IF_ERROR(console.Clear());
  VORTANELLE_RETURN_IF_ERROR(WriteAt(console, 24, 5, "*****  DAMAGED DATABASE  *****"));
  VORTANELLE_RETURN_IF_ERROR(WriteAt(console, 1, 7,
                                     "VORTANELLE found " + ProblemCount(look.problems) +
                                         " in the PAF data files" +
                                         (look.problems == 1 ? ":" : ", the first:")));
  int row = kFirstProblemRow;
  for (const std::string& problem : look.lines) {
    const std::vector<std::string> lines = WrapWords(problem, kTextWidth);
    if (row + static_cast<int>(lines.size()) - 1 > kLastProblemRow) break;
    for (const std::string& line : lines)
      VORTANELLE_RETURN_IF_ERROR(WriteAt(console, 1, row++, line));
  }
  return WritePlacedLines(console, kDamageScreenEnd);
}

}  // namespace

Status LookOrAsk(Console& console, FileSystem& fs, const std::string& directory, bool* quit) {
  const LookResult look = LookBeforeRebuild(fs, directory);
  if (look.problems == 0) return Status::Ok();
  VORTANELLE_RETURN_IF_ERROR(ShowDamageScreen(console, look));
  return AwaitProceedOrQuit(console, quit);
}

Status LookOrRefuse(FileSystem& fs, const std::string& directory, bool force, BatchOutput& out) {
  if (force) return Status::Ok();
  const LookResult look = LookBeforeRebuild(fs, directory);
  if (look.problems == 0) return Status::Ok();
  std::string lines;
  for (const std::string& line : look.lines) lines += line + "\n";
  VORTANELLE_RETURN_IF_ERROR(out.Err(lines));
  return Status::Said(kProblemsFound, directory,
                      ProblemCount(look.problems) + " found in " + directory +
                          ": a rebuild would keep whatever texts the damaged records hold. "
                          "vortanelle --check lists them all; --force rebuilds anyway");
}

}  // namespace vortanelle
