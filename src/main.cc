// VORTANELLE: rebuilds the name file of a PAF database.
#include <cstdio>
#include <cstring>

#include "console/file_system.h"
#include "console/stop_signals.h"
#include "console/terminal_console.h"
#include "run/program.h"

namespace {

constexpr char kUsage[] =
    "Usage: vortanelle [--help | --version]\n"
    "\n"
    "Rebuilds NAME2.DAT of a PAF 2 database so that it holds only the names\n"
    "that individuals and marriages still use, rewriting the name pointers\n"
    "of INDIV2.DAT and MARR2.DAT, and can standardise place names on the\n"
    "way. Started without arguments it asks, on an 80x25 screen, for the\n"
    "directory of the data files and for the changes to make.\n"
    "\n"
    "No file is changed until the end of a successful run; a failure or\n"
    "Ctrl-C leaves every file as it was. Exit status: 0 after the closing\n"
    "prompt, else the code of the error reported on the screen.\n";

int RunWithTerminal() {
  vortanelle::InstallStopSignals();
  int status = 0;
  {
    std::unique_ptr<vortanelle::Console> console = vortanelle::MakeTerminalConsole();
    status = vortanelle::RunProgram(*console, vortanelle::PlatformFileSystem(),
                                    &vortanelle::PendingStopSignal);
  }
  vortanelle::RestoreTerminal();
  if (int signal = vortanelle::PendingStopSignal(); signal != 0) return 128 + signal;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return RunWithTerminal();
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("vortanelle %s\n", VORTANELLE_VERSION);
    return 0;
  }
  std::fprintf(stderr, "vortanelle: unknown argument '%s'\n\n%s", argv[1], kUsage);
  return 2;
}
