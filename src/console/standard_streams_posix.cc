#include "console/standard_streams.h"

#include <unistd.h>

namespace vortanelle {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace vortanelle
