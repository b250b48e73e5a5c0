// The command line of vortanelle, read GNU style from a table of options:
// long options with "--name" or "--name=VALUE" (or the value as the next
// argument), short ones that can be grouped ("-hV"), "--" to end the
// options, and operands anywhere. Reads the arguments only: what they
// ask is done by the modes.
#ifndef VORTANELLE_RUN_COMMAND_LINE_H_
#define VORTANELLE_RUN_COMMAND_LINE_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rebuild/run_options.h"
#include "rebuild/run_settings.h"

namespace vortanelle {

// Exit status of a usage error (sysexits' EX_USAGE), apart from any errno.
constexpr int kUsageError = 64;

// What one start of the program is asked to do. kBatch is the rebuild
// without the dialogue: the dialogue's command line with a DIRECTORY.
enum class Mode { kDialogue, kBatch, kUndo, kCheck, kHelp, kVersion };

struct CommandLine {
  Mode mode = Mode::kDialogue;
  std::vector<std::string> operands;  // in the order given
  std::string undo_directory;         // Mode::kUndo
  std::string undo_folder;            // Mode::kUndo: the backup to put back, or empty
  bool undo_list = false;             // Mode::kUndo: --list
  bool undo_yes = false;              // Mode::kUndo: --yes, the question answered y
  std::string check_directory;        // Mode::kCheck
  std::string batch_directory;        // Mode::kBatch
  RunSettings settings;               // --codepage, --dry-run, --report
  // Mode::kBatch: the choices and level answers, as the menu would leave
  // them for the same choices.
  RunOptions options;
};

struct ParsedCommandLine {
  CommandLine line;
  std::string fault;  // empty when the command line is good
};

// Reads the arguments after the program name. On a usage error `fault`
// names the first fault met, in one line without the program's name.
ParsedCommandLine ParseCommandLine(std::span<const char* const> arguments);

// The two lines of a usage error, ready for standard error.
std::string UsageErrorText(std::string_view fault);

std::string HelpText();
std::string VersionText();

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_COMMAND_LINE_H_
