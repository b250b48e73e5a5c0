#include <windows.h>

#include "base/program_arguments.h"
#include "base/windows_support.h"

namespace vortanelle {

// `argv` is kept only for a command line that cannot be read, which
// leaves the arguments in the ANSI code page.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  if (std::optional<std::vector<std::string>> arguments =
          ArgumentsOfCommandLine(GetCommandLineW())) {
    return *arguments;
  }
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace vortanelle
