// What a run asks of the system it runs on beyond the file system.
#ifndef VORTANELLE_BASE_RUN_PLATFORM_H_
#define VORTANELLE_BASE_RUN_PLATFORM_H_

#include <ctime>
#include <string>
#include <string_view>

namespace vortanelle {

// The local time of `when`, in the time zone of the system.
std::tm LocalTimeOf(std::time_t when);

// The line end of a text the user reads in an editor of the system, such
// as the record of changes.
const char* TextLineEnd();

// The command that runs the program with `option` on `directory`, as the
// user types it in the system's shell: the program's name there, and the
// directory quoted where the shell would split or change it.
std::string CommandFor(std::string_view option, const std::string& directory);

}  // namespace vortanelle

#endif  // VORTANELLE_BASE_RUN_PLATFORM_H_
