// VORTANELLE: rebuilds the name file of a PAF database.
#include <cstdio>
#include <cstring>

#include "console/file_system.h"
#include "console/stop_signals.h"
#include "console/terminal_console.h"
#include "run/program.h"
#include "run/undo.h"

namespace {

constexpr char kUsage[] =
    "Usage: vortanelle\n"
    "       vortanelle --undo DIRECTORY\n"
    "       vortanelle [--help | --version]\n"
    "\n"
    "Rebuilds NAME2.DAT of a PAF 2 database so that it holds only the names\n"
    "that individuals and marriages still use, rewriting the name pointers\n"
    "of INDIV2.DAT and MARR2.DAT, and can standardise place names on the\n"
    "way. Started without arguments it asks, on an 80x25 screen, for the\n"
    "directory of the data files and for the changes to make.\n"
    "\n"
    "No file is changed until the end of a successful run; a failure or\n"
    "Ctrl-C leaves every file as it was. The replaced files are kept in a\n"
    "folder vortanelle-backup-YYYYMMDD-HHMMSS in the data directory.\n"
    "\n"
    "Options:\n"
    "  --undo DIRECTORY  restore the files of the newest run's backup\n"
    "  --help            show this text\n"
    "  --version         show the version\n"
    "\n"
    "Exit status:\n"
    "  0      after the closing prompt, also after a quit\n"
    "  1      --undo found no backup to put back\n"
    "  2      usage error\n"
    "  errno  a file error: the system's error number\n"
    "  100    short read (a damaged or truncated record)\n"
    "  101    short write\n"
    "  102    more than 65,535 name records needed\n"
    "  103    input ended before the dialogue was done\n"
    "  104    the new files failed their check before the commit\n"
    "  105    a damaged commit journal\n"
    "  128+N  stopped by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP)\n"
    "See vortanelle(1) for the files it reads, writes and leaves behind.\n";

// Runs the dialogue, or with a directory the undo, on the terminal; the
// terminal is restored on every way out.
int RunWithTerminal(const char* undo_directory) {
  vortanelle::InstallStopSignals();
  int status = 0;
  {
    std::unique_ptr<vortanelle::Console> console = vortanelle::MakeTerminalConsole();
    vortanelle::FileSystem& fs = vortanelle::PlatformFileSystem();
    status = undo_directory
                 ? vortanelle::RunUndo(*console, fs, undo_directory)
                 : vortanelle::RunProgram(*console, fs, &vortanelle::PendingStopSignal);
  }
  vortanelle::RestoreTerminal();
  if (int signal = vortanelle::PendingStopSignal(); signal != 0) return 128 + signal;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return RunWithTerminal(nullptr);
  if (argc == 3 && std::strcmp(argv[1], "--undo") == 0) return RunWithTerminal(argv[2]);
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
