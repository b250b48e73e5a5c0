// One run of VORTANELLE from the first screen to the closing prompt. It
// reaches the screen only through the Console and the files only through
// the FileSystem it is given, and changes the database only through the
// rebuild.
#ifndef VORTANELLE_RUN_PROGRAM_H_
#define VORTANELLE_RUN_PROGRAM_H_

#include <memory>
#include <string>
#include <string_view>

#include "base/outcome_texts.h"
#include "console/console.h"
#include "files/confined_file_system.h"
#include "files/file_system.h"
#include "rebuild/rebuild.h"
#include "rebuild/run_clock.h"
#include "rebuild/run_options.h"
#include "rebuild/run_settings.h"

namespace vortanelle {

// Writes the failure's report and what became of the files, and gives the
// exit status for its code.
int ReportFailure(Console& console, const Status& status, std::string_view outcome);

// The exit status for a failure's code: the code itself when it fits in
// an exit status, else 1; a quit is no failure.
int ExitStatusOf(const Status& status);

// Takes the exclusive lock of a data directory for a run or an undo;
// another run's lock is reported in a sentence of its own, which names
// the process that holds it where the system tells, and what to do.
Status LockDataDirectory(FileSystem& fs, const std::string& directory,
                         std::unique_ptr<DirectoryLock>* lock);

// Before the menu: a database file that is a symbolic link, or whose
// owner a run could not keep, or an ALPHA.DAT that is no regular file,
// ends the run with nothing changed.
Status CheckDatabaseFiles(FileSystem& fs, const std::string& directory);

// Fails, in a sentence that names the file as `shown`, when a file made
// in the place of the one at `path` could not keep its owner.
Status CheckOwnerKept(FileSystem& fs, const std::string& path, const std::string& shown);

// Takes the lock of a data directory, finishes or takes back a commit that
// a crash left unfinished in it, and checks its database files, as every
// run does before it looks at them. *not_found is Ok when the directory
// holds the database, else why not (the presence test failed: the
// dialogue asks for a directory again); a lock that fails for another
// reason than another run reads as no database. A database the run
// cannot work on fails with the reason. *outcome says what became of the
// files when the start finished or took back a commit, or failed to;
// *told, when given, is the line that says so first, or empty. A dry run
// recovers nothing: it refuses a directory with anything to recover.
// Once locked, the directory is held in *held, and the recovery, the
// checks and the rest of the run work through it, so that all of them
// meet the directory that was locked, whatever is put at its name; it
// is let go with the lock where the database is not found.
Status OpenDataDirectory(FileSystem& fs, const std::string& directory,
                         std::unique_ptr<DirectoryLock>* lock,
                         std::unique_ptr<ConfinedFileSystem>* held, Status* not_found,
                         std::string* outcome, bool dry_run = false, std::string* told = nullptr);

// The rebuild, with out of memory and anything else unforeseen ending it
// like any other failure: its own clean-up has removed its work files.
Status RebuildGuarded(PassProgress& progress, FileSystem& fs, const std::string& data_path,
                      const RunOptions& options, RunClock& clock, RebuildReport* report,
                      const RunSettings& settings);

// Runs the dialogue and the rebuild, on the time and the stops of `clock`;
// gives the exit status: 0 after the closing prompt, else the error code
// of the failure that ended the run, which is reported on the console
// first. A dry run without a report file
// leaves its record of changes in *dry_run_report, for the caller to
// write out once the terminal is restored.
int RunProgram(Console& console, FileSystem& fs, RunClock& clock, const RunSettings& settings = {},
               std::string* dry_run_report = nullptr);

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_PROGRAM_H_
