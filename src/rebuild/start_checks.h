// What a run needs of its data directory before the menu, looked at
// before anything is changed: a directory, holding the three files of
// the database, each a file the run may read and write, in a directory it
// may write in. Each want is told in one sentence of its own that says
// what was found and what to do; its code is the system's error number.
// Only looks: nothing here makes, changes or removes an entry.
#ifndef VORTANELLE_REBUILD_START_CHECKS_H_
#define VORTANELLE_REBUILD_START_CHECKS_H_

#include <string>

#include "base/status.h"
#include "files/file_system.h"

namespace vortanelle {

// Why a directory whose lock could not be taken cannot be worked on: it
// does not exist, it is a file, it is on a read-only file system, or the
// lock's own failure.
Status WhyNoDirectory(FileSystem& fs, const std::string& directory, const Status& lock_failure);

// The presence test: INDIV2.DAT opens for reading and writing. When it
// does not, why: which of the three files are missing, or INDIV2.DAT is
// read-only, on a read-only file system, or not a regular file.
Status TestPresence(FileSystem& fs, const std::string& directory);

// After the presence test: MARR2.DAT and NAME2.DAT are there and open for
// reading and writing, and the run may make its files in the directory.
Status CheckRunCanWrite(FileSystem& fs, const std::string& directory);

// The failure of a directory the run may not write in, with what to do.
Status CannotWriteIn(const std::string& directory, int code);

}  // namespace vortanelle

#endif  // VORTANELLE_REBUILD_START_CHECKS_H_
