/*
 * Asks isatty about standard error; text passes unchanged, as POSIX streams translate nothing.
 */
#include "console/standard_streams.h"

#include <unistd.h>

namespace vortanelle {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::string ForTextStream(std::string_view text) { return std::string(text); }

}  // namespace vortanelle
