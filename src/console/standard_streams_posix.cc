#include "console/standard_streams.h"

#include <unistd.h>

namespace vortanelle {

bool WriteToStream(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::string ForTextStream(std::string_view text) { return std::string(text); }

}  // namespace vortanelle
