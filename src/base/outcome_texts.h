// What the user is told became of their files when a run, an undo or a
// check ends, in one place: the same outcome reads the same wherever it
// is reported. Knows only Status; nothing here writes.
#ifndef VORTANELLE_BASE_OUTCOME_TEXTS_H_
#define VORTANELLE_BASE_OUTCOME_TEXTS_H_

#include <cerrno>
#include <string>
#include <utility>

#include "base/status.h"

namespace vortanelle {

// The sentence that ends a report when no file of the database was
// touched, and the one when the new files were put in place.
inline constexpr char kNothingChanged[] = "No file was changed.";
inline constexpr char kChangeDone[] = "The new files are in place.";

// A database file that another program wrote to, replaced or removed
// while a run or undo held it.
inline Status ChangedWhileWorking(const std::string& name) {
  return Status::Said(kChangedUnderneath, name,
                      name + " changed while VORTANELLE was working on it");
}

// The run needed more memory than the system would give; told with the
// system's own text for the code, as every other error of the system is.
inline Status OutOfMemory(std::string file = {}) { return Status::Error(ENOMEM, std::move(file)); }

}  // namespace vortanelle

#endif  // VORTANELLE_BASE_OUTCOME_TEXTS_H_
