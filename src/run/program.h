// One run of VORTANELLE from the first screen to the closing prompt.
#ifndef VORTANELLE_RUN_PROGRAM_H_
#define VORTANELLE_RUN_PROGRAM_H_

#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/file_system.h"
#include "run/rebuild.h"
#include "run/run_settings.h"

namespace vortanelle {

// Writes the failure's report and what became of the files, and gives the
// exit status for its code.
int ReportFailure(Console& console, const Status& status, std::string_view outcome);

// Takes the exclusive lock of a data directory for a run or an undo;
// another run's lock is reported in a sentence of its own.
Status LockDataDirectory(FileSystem& fs, const std::string& directory,
                         std::unique_ptr<DirectoryLock>* lock);

// Before the menu: a database file that is a symbolic link, or whose
// owner a run could not keep, ends the run with nothing changed.
Status CheckDatabaseFiles(FileSystem& fs, const std::string& directory);

// Runs the dialogue and the rebuild; gives the exit status: 0 after the
// closing prompt, else the error code of the failure that ended the run,
// which is reported on the console first.
int RunProgram(Console& console, FileSystem& fs, StopCheck stop,
               LocalTime clock = nullptr, const RunSettings& settings = {});

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_PROGRAM_H_
