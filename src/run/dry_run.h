// Where the record of changes of a dry run goes: a file the user names
// (--report FILE), or standard output once the dialogue is over. A report
// inside the data directory is refused: a dry run changes nothing there.
#ifndef VORTANELLE_RUN_DRY_RUN_H_
#define VORTANELLE_RUN_DRY_RUN_H_

#include <memory>
#include <string>

#include "files/file_system.h"
#include "rebuild/run_settings.h"

namespace vortanelle {

// The report file, or "standard output", as the closing lines name it.
std::string ReportPlace(const RunSettings& settings);

// The folder of a report file, held from its check to its write, so that
// the report goes into the folder that was checked, whatever is renamed
// or put at the folder's name during the run.
struct HeldReport {
  std::string path;                   // as the user gave it, for messages
  std::unique_ptr<Directory> folder;  // null: no report file
  std::string name;                   // its entry in the folder
};

// A report file may not be made in the data directory, which a dry run
// leaves as it was, nor be one of its files under another name (a hard
// link). Checked before anything is read; the folder is held in *held
// from then on, found through `fs`, and `data` is the file system the
// data directory is reached by.
Status CheckReportPath(FileSystem& fs, FileSystem& data, const std::string& report,
                       const std::string& directory, HeldReport* held);

// What an earlier run left in the directory, a journal of an unfinished
// commit or work files of a stopped run, is cleared up at the start of
// every run; a dry run, which changes nothing, refuses to start instead.
Status CheckNothingLeftOver(FileSystem& fs, const std::string& directory);

// Writes the report whole beside its place and then puts it there in one
// step, so that an existing file is replaced, never half written, and a
// symbolic link at the place is replaced rather than followed. The report
// lists the names of the database in `directory`: it is made with no
// permission bit that one of its files lacks, and belongs to the user who
// runs VORTANELLE, whoever owned a file it replaces. Its draft has a name
// of its own each time, so that a draft a killed run left blocks nothing.
// It is written in the folder held since the check, with names relative
// to it.
Status WriteReportFile(FileSystem& data, HeldReport& report, const std::string& directory,
                       const std::string& text);

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_DRY_RUN_H_
