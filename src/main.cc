// VORTANELLE: rebuilds the name file of a PAF database.
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "console/file_system.h"
#include "console/stop_signals.h"
#include "console/terminal_console.h"
#include "run/command_line.h"
#include "run/program.h"
#include "run/undo.h"

namespace {

// Runs the dialogue, or the undo, on the terminal; the terminal is
// restored on every way out.
int RunWithTerminal(const vortanelle::CommandLine& line) {
  vortanelle::InstallStopSignals();
  int status = 0;
  {
    std::unique_ptr<vortanelle::Console> console = vortanelle::MakeTerminalConsole();
    vortanelle::FileSystem& fs = vortanelle::PlatformFileSystem();
    status = line.mode == vortanelle::Mode::kUndo
                 ? vortanelle::RunUndo(*console, fs, line.undo_directory)
                 : vortanelle::RunProgram(*console, fs, &vortanelle::PendingStopSignal);
  }
  vortanelle::RestoreTerminal();
  if (int signal = vortanelle::PendingStopSignal(); signal != 0) {
    const vortanelle::Status stop = vortanelle::Status::StoppedBy(signal);
    // A stop that came after the last wait for input was not reported yet.
    if (status != stop.code()) std::fprintf(stderr, "vortanelle: %s.\n", stop.Describe().c_str());
    return stop.code();
  }
  return status;
}

int Print(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  vortanelle::ParsedCommandLine parsed =
      vortanelle::ParseCommandLine(std::span<const char* const>(argv + 1, argv + argc));
  if (!parsed.fault.empty()) {
    std::fputs(vortanelle::UsageErrorText(parsed.fault).c_str(), stderr);
    return vortanelle::kUsageError;
  }
  switch (parsed.line.mode) {
    case vortanelle::Mode::kHelp:
      return Print(vortanelle::HelpText());
    case vortanelle::Mode::kVersion:
      return Print(vortanelle::VersionText());
    default:
      return RunWithTerminal(parsed.line);
  }
}
