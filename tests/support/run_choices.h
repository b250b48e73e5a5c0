// The menu's choices and level answers, as keys for the dialogue and as
// options of the batch form, and a database whose places every choice
// changes, for tests that run the same choices both ways.
#ifndef VORTANELLE_TESTS_SUPPORT_RUN_CHOICES_H_
#define VORTANELLE_TESTS_SUPPORT_RUN_CHOICES_H_

#include <string>
#include <string_view>
#include <vector>

#include "files/memory_file_system.h"
#include "rebuild/run_options.h"
#include "run/batch_run.h"

namespace vortanelle {

struct RunChoices {
  char county = ' ';  // '1' add, '2' delete, ' ' none
  std::string countyLevels = "222";
  char state = ' ';  // '3' codes, '4' names, ' ' none
  std::string stateLevels = "333";
  char usa = ' ';  // '5' add, '6' remove, ' ' none
};

// Every choice with every level answer: 17 county ways, 17 state ways
// and 3 USA ways.
std::vector<RunChoices> EveryRunChoice();

// A few choices that between them change every kind of place.
std::vector<RunChoices> SomeRunChoices();

// The nine choice and answer fields of the options as the menu's keys:
// the county, state and USA choice ('1' to '6', ' ' for none), then the
// county and the state levels of birth & death, christening and burial
// ('2' to '4', ' ' unasked).
std::string OptionKeys(const RunOptions& options);
// The options that nine such keys give; a key that no field takes fails
// the test.
RunOptions OptionsOfKeys(std::string_view keys);

// Enter at the title and Ctrl-P at the warning: the keys that reach the
// request for the directory.
constexpr char kKeysToDirectory[] = "\n\x10";

// Those keys, then the directory as typed and Enter: the menu is next.
std::string KeysToMenu(std::string_view typed_directory);

// The keys from the menu on: the choices with their answers, then 7.
std::string MenuKeys(const RunChoices& choices);

// The same choices as options of the batch form.
std::vector<std::string> BatchOptions(const RunChoices& choices);

// A readable name for a trace: "1/323 3/343 5".
std::string Describe(const RunChoices& choices);

// A database in the test directory (see test_directory.h) with counties,
// parishes, states, postal codes and "USA" in every place of individuals
// and marriages, names equal but for case, an unused name and a deleted
// individual.
void SetPlaceDatabase(MemoryFileSystem& fs);

// The record of changes that a run keeps (changes.txt) as its dry run
// words it: headed with what the run would change, and ending, instead
// of with how to undo the run, with how to make it.
std::string AsPreview(const std::string& changes);

// What the batch form writes, kept.
struct CapturedBatchOutput : BatchOutput {
  std::string out, err;
  bool terminal = false;
  Status Out(std::string_view text) override;
  Status Err(std::string_view text) override;
  bool ErrIsTerminal() override { return terminal; }
};

// The batch form on the test directory as main starts it, the options
// read by the command line, on a TestClock (test_clock.h) with the given
// stop signal; -1 for a bad command line.
int RunBatchWith(MemoryFileSystem& fs, std::vector<std::string> options, CapturedBatchOutput& out,
                 int stop_signal = 0);

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_RUN_CHOICES_H_
