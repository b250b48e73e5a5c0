// VORTANELLE: rebuilds the name file of a PAF database.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/outcome_texts.h"
#include "base/program_arguments.h"
#include "base/run_platform.h"
#include "console/standard_streams.h"
#include "console/stop_signals.h"
#include "console/terminal_console.h"
#include "files/file_system.h"
#include "run/batch_run.h"
#include "run/check_database.h"
#include "run/command_line.h"
#include "run/program.h"
#include "run/undo.h"

namespace {

int Print(const std::string& text) { return vortanelle::WriteToStream(stdout, text) ? 0 : 1; }

// Messages name paths and names, which a console shows only through
// WriteToStream.
void Complain(const std::string& text) {
  static_cast<void>(vortanelle::WriteToStream(stderr, "vortanelle: " + text));
}

// Runs the dialogue, or the undo, on the terminal; the terminal is
// restored on every way out. A dry run's report follows on standard
// output once the dialogue, plain lines or screen, is all written.
int RunWithTerminal(const vortanelle::CommandLine& line) {
  vortanelle::InstallStopSignals();
  int status = 0;
  std::string report;
  {
    std::unique_ptr<vortanelle::Console> console = vortanelle::MakeTerminalConsole();
    vortanelle::FileSystem& fs = vortanelle::PlatformFileSystem();
    status = line.mode == vortanelle::Mode::kUndo
                 ? vortanelle::RunUndo(*console, fs, line.undo_directory, vortanelle::SystemClock(),
                                       line.undo_folder, line.undo_yes)
                 : vortanelle::RunProgram(*console, fs, vortanelle::SystemClock(), line.settings,
                                          &report);
  }
  vortanelle::RestoreTerminal();
  if (int signal = vortanelle::SystemClock().StopSignal(); signal != 0) {
    const vortanelle::Status stop = vortanelle::Status::StoppedBy(signal);
    // A stop that came after the last wait for input was not reported yet.
    if (status != stop.code()) Complain(stop.Describe() + ".\n");
    return stop.code();
  }
  if (!report.empty() && Print(vortanelle::ForTextStream(report)) != 0) return EIO;
  return status;
}

// The rebuild without the dialogue needs no terminal.
int RunBatch(const vortanelle::CommandLine& line) {
  vortanelle::InstallStopSignals();
  return vortanelle::RunBatch(vortanelle::PlatformFileSystem(), line.batch_directory, line.options,
                              line.settings, vortanelle::StandardBatchOutput(),
                              vortanelle::SystemClock());
}

// Needs no terminal, as the check below.
int RunUndoList(const vortanelle::CommandLine& line) {
  vortanelle::BackupListing listing =
      vortanelle::ListBackups(vortanelle::PlatformFileSystem(), line.undo_directory);
  if (!listing.error.empty()) Complain(listing.error);
  if (!vortanelle::WriteToStream(stdout, listing.report)) return EIO;
  return listing.status;
}

// Needs no terminal: the report goes to standard output, so that it can be
// kept or paged, and why the check could not be made to standard error.
int RunCheck(const vortanelle::CommandLine& line) {
  vortanelle::CheckResult result = vortanelle::CheckDatabase(
      vortanelle::PlatformFileSystem(), line.check_directory, line.settings.codePage);
  if (!result.error.empty()) Complain(result.error);
  if (!vortanelle::WriteToStream(stdout, result.report)) return EIO;
  return result.status;
}

int Main(const std::vector<std::string>& arguments);

}  // namespace

// Whatever escapes the run ends the program with the terminal restored;
// the run's own clean-up has removed its work files on the way out. The
// report of running out of memory is made before there is a run, so that
// telling it needs no memory.
int main(int argc, char** argv) {
  const vortanelle::Status out_of_memory = vortanelle::OutOfMemory();
  const std::string told_out_of_memory =
      "vortanelle: " + out_of_memory.Describe() + ". " + vortanelle::kNothingChanged + "\n";
  const std::string told_fault =
      std::string("vortanelle: an unexpected fault. ") + vortanelle::kNothingChanged + "\n";
  try {
    return Main(vortanelle::ProgramArguments(argc, argv));
  } catch (const std::bad_alloc&) {
    vortanelle::RestoreTerminal();
    std::fputs(told_out_of_memory.c_str(), stderr);
    return out_of_memory.code();
  } catch (...) {
    vortanelle::RestoreTerminal();
    std::fputs(told_fault.c_str(), stderr);
    return 1;
  }
}

namespace {

int Main(const std::vector<std::string>& arguments) {
  std::vector<const char*> words;
  for (const std::string& argument : arguments) words.push_back(argument.c_str());
  vortanelle::ParsedCommandLine parsed = vortanelle::ParseCommandLine(words);
  if (!parsed.fault.empty()) {
    static_cast<void>(vortanelle::WriteToStream(stderr, vortanelle::UsageErrorText(parsed.fault)));
    return vortanelle::kUsageError;
  }
  switch (parsed.line.mode) {
    case vortanelle::Mode::kHelp:
      return Print(vortanelle::HelpText());
    case vortanelle::Mode::kVersion:
      return Print(vortanelle::VersionText());
    case vortanelle::Mode::kCheck:
      return RunCheck(parsed.line);
    case vortanelle::Mode::kBatch:
      return RunBatch(parsed.line);
    case vortanelle::Mode::kUndo:
      if (parsed.line.undo_list) return RunUndoList(parsed.line);
      return RunWithTerminal(parsed.line);
    default:
      return RunWithTerminal(parsed.line);
  }
}

}  // namespace
