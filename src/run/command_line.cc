#include "run/command_line.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace vortanelle {
namespace {

// The place of a mode in the enum gives its bit: kDialogue 1, kBatch 2, kUndo 4, kCheck 8. So
// kRebuilds is 3, and --codepage, which --check takes as well, has 11 in its row.
constexpr unsigned Bit(Mode mode) { return 1u << static_cast<unsigned>(mode); }
constexpr unsigned kRebuilds = Bit(Mode::kDialogue) | Bit(Mode::kBatch);

// One option. An option that selects a mode names it; every other option
// keeps its value (or that it was given) through `store`, which may be
// null for a mode option and is false for a value it does not take.
// `value` names the value as messages show it ("" for an option without
// one). `modes` are those it may be used in (0: any), and `needs` names
// an option that must be given with it.
struct OptionRow {
  std::string_view name;  // the long form, without "--"
  char letter;            // the short form, 0 when there is none
  std::string_view value;
  // kDialogue stands for "selects no mode" here: Apply calls SelectMode only for other values.
  Mode mode;
  // A false return becomes the "invalid argument" fault in Apply. It runs as the option is met,
  // before the final mode is known, so it can only judge the value itself.
  bool (*store)(CommandLine& line, std::string_view value);
  // A row with 0 is not put in given_, so CheckGiven never sees it.
  unsigned modes = 0;
  // Has an effect only in a row whose `modes` is not 0, and the option it names must have such a
  // row too, because Given searches given_.
  std::string_view needs = {};
};

bool StoreList(CommandLine& line, std::string_view) {
  line.undo_list = true;
  return true;
}

bool StoreYes(CommandLine& line, std::string_view) {
  line.undo_yes = true;
  return true;
}

// A repeated --codepage stores again, so the last one counts: 850 and then 437 leaves 437.
bool StoreCodePage(CommandLine& line, std::string_view value) {
  return ParseCodePage(value, &line.settings.codePage);
}

// A whole number from 1 to kMostThreads, in decimal.
bool StoreThreads(CommandLine& line, std::string_view value) {
  int threads = 0;
  for (char c : value) {
    if (c < '0' || c > '9' || threads > kMostThreads) return false;
    threads = threads * 10 + (c - '0');
  }
  if (threads < 1 || threads > kMostThreads) return false;
  line.settings.threads = threads;
  return true;
}

// A word of the value's list gives the choice the menu would store.
template <class Choice>
struct ValueWord {
  std::string_view word;
  Choice choice;
};

// The match is exact, case included: "add" is found, "Add" is not. Without a match `*choice` keeps
// its old value and the result is false.
template <class Choice, size_t N>
bool StoreWord(const ValueWord<Choice> (&words)[N], std::string_view value, Choice* choice) {
  for (const ValueWord<Choice>& w : words) {
    if (w.word == value) *choice = w.choice;
  }
  return std::any_of(std::begin(words), std::end(words),
                     [value](const ValueWord<Choice>& w) { return w.word == value; });
}

using TwoLevels = std::array<PlaceLevel, 2>;

// Three digits, for birth and death, christening and burial places, each
// the digit of one of `allowed`.
bool StoreLevels(std::string_view value, const TwoLevels& allowed,
                 std::array<PlaceLevel*, 3> answers) {
  // "22" and "2222" end here, so the loop below can index `value` with each i.
  if (value.size() != answers.size()) return false;
  // The digits are gathered here first, so that a bad third digit, as in "224" for the counties,
  // leaves the answers untouched rather than half replaced.
  std::array<PlaceLevel, 3> levels{};
  for (size_t i = 0; i < answers.size(); ++i) {
    auto level = std::find_if(allowed.begin(), allowed.end(),
                              [&](PlaceLevel l) { return LevelDigit(l) == value[i]; });
    if (level == allowed.end()) return false;
    levels[i] = *level;
  }
  for (size_t i = 0; i < answers.size(); ++i) *answers[i] = levels[i];
  return true;
}

constexpr ValueWord<CountyChoice> kCountyWords[] = {{"add", CountyChoice::kAddTerm},
                                                    {"delete", CountyChoice::kDeleteTerm}};
constexpr ValueWord<StateChoice> kStateWords[] = {{"codes", StateChoice::kNamesToCodes},
                                                  {"names", StateChoice::kCodesToNames}};
constexpr ValueWord<UsaChoice> kUsaWords[] = {{"add", UsaChoice::kPut},
                                              {"remove", UsaChoice::kRemove}};

// The order of the pointers is the order of the digits: "323" puts level 3 in birth and death, 2
// in christening and 3 in burial. StateLevels keeps the same order.
std::array<PlaceLevel*, 3> CountyLevels(RunOptions& o) {
  return {&o.countyLevelBirthDeath, &o.countyLevelChristening, &o.countyLevelBurial};
}
std::array<PlaceLevel*, 3> StateLevels(RunOptions& o) {
  return {&o.stateLevelBirthDeath, &o.stateLevelChristening, &o.stateLevelBurial};
}

// The word list and the member to set are template arguments, so each instantiation is a plain
// function that fits OptionRow::store. The lists must keep static storage for this, as the
// constexpr arrays above do.
template <const auto& kWords, auto RunOptions::*kChoice>
bool StoreChoice(CommandLine& line, std::string_view value) {
  return StoreWord(kWords, value, &(line.options.*kChoice));
}

// kAllowed: the two levels, 2 and 3 or 3 and 4.
template <const TwoLevels& kAllowed, std::array<PlaceLevel*, 3> (*kAnswers)(RunOptions&)>
bool StoreLevelsOf(CommandLine& line, std::string_view value) {
  return StoreLevels(value, kAllowed, kAnswers(line.options));
}

// The digits accepted for the counties are 2 and 3, for the states 3 and 4. The default answers in
// FinishBatch must be among them, since StoreLevels would otherwise return false there and store
// nothing.
constexpr TwoLevels kCountyLevels = {PlaceLevel::kTwo, PlaceLevel::kThree};
constexpr TwoLevels kStateLevels = {PlaceLevel::kThree, PlaceLevel::kFour};

constexpr OptionRow kOptions[] = {
    {"undo", 0, "", Mode::kUndo, nullptr},
    {"list", 0, "", Mode::kDialogue, &StoreList, Bit(Mode::kUndo)},
    {"yes", 'y', "", Mode::kDialogue, &StoreYes, Bit(Mode::kUndo)},
    {"check", 0, "", Mode::kCheck, nullptr},
    {"codepage", 0, "437|850", Mode::kDialogue, &StoreCodePage, kRebuilds | Bit(Mode::kCheck)},
    {"dry-run", 0, "", Mode::kDialogue,
     [](CommandLine& line, std::string_view) { return line.settings.dryRun = true; }, kRebuilds},
    {"force", 0, "", Mode::kDialogue,
     [](CommandLine& line, std::string_view) { return line.settings.force = true; },
     Bit(Mode::kBatch)},
    {"report", 0, "FILE", Mode::kDialogue,
     [](CommandLine& line, std::string_view value) {
       line.settings.reportPath = value;
       return true;
     },
     kRebuilds, "dry-run"},
    {"threads", 0, "N", Mode::kDialogue, &StoreThreads, kRebuilds},
    {"county", 0, "add|delete", Mode::kDialogue,
     &StoreChoice<kCountyWords, &RunOptions::countyChoice>, Bit(Mode::kBatch)},
    {"county-levels", 0, "XYZ", Mode::kDialogue, &StoreLevelsOf<kCountyLevels, &CountyLevels>,
     Bit(Mode::kBatch), "county"},
    {"state", 0, "codes|names", Mode::kDialogue,
     &StoreChoice<kStateWords, &RunOptions::stateChoice>, Bit(Mode::kBatch)},
    {"state-levels", 0, "XYZ", Mode::kDialogue, &StoreLevelsOf<kStateLevels, &StateLevels>,
     Bit(Mode::kBatch), "state"},
    {"usa", 0, "add|remove", Mode::kDialogue, &StoreChoice<kUsaWords, &RunOptions::usaChoice>,
     Bit(Mode::kBatch)},
    {"help", 'h', "", Mode::kHelp, nullptr},
    {"version", 'V', "", Mode::kVersion, nullptr},
};

// A choice given without its levels gets the menu's usual answers: the
// counties in level 2, the states in level 3.
void FinishBatch(CommandLine& line) {
  // operands[0] exists and is not empty, because CheckOperands tests the required operands before
  // it calls a finish function.
  line.batch_directory = line.operands[0];
  RunOptions& o = line.options;
  // Testing the birth and death level is enough, as StoreLevels writes all three answers or none.
  // Filling in the default here, after all the options, lets --county-levels stand before or after
  // --county.
  if (o.countyChoice != CountyChoice::kNone && o.countyLevelBirthDeath == PlaceLevel::kUnasked) {
    StoreLevels("222", kCountyLevels, CountyLevels(o));
  }
  if (o.stateChoice != StateChoice::kNone && o.stateLevelBirthDeath == PlaceLevel::kUnasked) {
    StoreLevels("333", kStateLevels, StateLevels(o));
  }
}

// What a mode takes besides its options: the names of its operands, of
// which the first `required` must be there, and where they go.
struct ModeRow {
  Mode mode;
  std::string_view option;  // as messages name the mode; "" for the dialogue
  std::array<std::string_view, 2> operands;
  // Must not exceed the number of names in `operands`, since the fault for a missing operand is
  // worded with operands[i].
  size_t required;
  bool at_once;  // acts as soon as it is met, whatever follows (--help)
  // Called last, once the options and the operand count have passed; null when there is nothing to
  // copy.
  void (*finish)(CommandLine& line);
};

// The dialogue given a DIRECTORY is the batch form.
constexpr ModeRow kModes[] = {
    {Mode::kDialogue, "", {}, 0, false, nullptr},
    {Mode::kBatch, "", {"DIRECTORY"}, 1, false, &FinishBatch},
    {Mode::kUndo,
     "--undo",
     {"DIRECTORY", "FOLDER"},
     1,
     false,
     [](CommandLine& line) {
       line.undo_directory = line.operands[0];
       if (line.operands.size() > 1) line.undo_folder = line.operands[1];
     }},
    {Mode::kCheck,
     "--check",
     {"DIRECTORY"},
     1,
     false,
     [](CommandLine& line) { line.check_directory = line.operands[0]; }},
    {Mode::kHelp, "--help", {}, 0, true, nullptr},
    {Mode::kVersion, "--version", {}, 0, true, nullptr},
};

// The result of the search is dereferenced directly, so each Mode must have its row in kModes, and
// a new Mode needs one as well.
const ModeRow& RowOf(Mode mode) {
  return *std::find_if(std::begin(kModes), std::end(kModes),
                       [mode](const ModeRow& row) { return row.mode == mode; });
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Unused places in `operands` are empty names and are not counted: --undo allows 2, --check 1, the
// dialogue 0.
size_t OperandsAllowed(const ModeRow& row) {
  return static_cast<size_t>(std::count_if(row.operands.begin(), row.operands.end(),
                                           [](std::string_view name) { return !name.empty(); }));
}

// Good for one Run only: next_, given_ and parsed_ are not reset. ParseCommandLine therefore makes
// a new Parser for each call.
class Parser {
 public:
  explicit Parser(std::span<const char* const> arguments) : arguments_(arguments) {}

  ParsedCommandLine Run() {
    bool options_ended = false;
    while (next_ < arguments_.size() && !stopped()) {
      std::string_view argument = arguments_[next_++];
      // A lone "-" is an operand, and so is an empty argument, which CheckOperands later treats as
      // missing if it stands in a required place.
      if (options_ended || argument == "-" || !argument.starts_with("-")) {
        parsed_.line.operands.emplace_back(argument);
      } else if (argument == "--") {
        options_ended = true;
      } else if (argument.starts_with("--")) {
        ReadLong(argument.substr(2));
      } else {
        ReadShorts(argument.substr(1));
      }
    }
    // Skipped after --help or --version too, so "--undo -h" shows the help instead of asking for a
    // DIRECTORY.
    if (!stopped()) CheckOperands();
    return parsed_;
  }

 private:
  // A fault counts by its text not being empty, so Fail must be given some text.
  bool stopped() const { return !parsed_.fault.empty() || at_once_; }

  void ReadLong(std::string_view text) {
    // Without a '=' find gives npos and substr takes the whole text. Names must match in full;
    // "--hel" is not taken for --help.
    std::string_view name = text.substr(0, text.find('='));
    const auto* row = std::find_if(std::begin(kOptions), std::end(kOptions),
                                   [name](const OptionRow& r) { return r.name == name; });
    if (row == std::end(kOptions)) {
      Fail("unrecognized option " + Quoted("--" + std::string(name)));
    } else if (name.size() < text.size()) {
      TakeGivenValue(*row, text.substr(name.size() + 1));
    } else {
      // NextValue moves next_ on, so it may be called only for an option that takes a value;
      // otherwise the argument after it would be swallowed.
      Apply(*row, row->value.empty() ? std::string_view() : NextValue(*row));
    }
  }

  // "-hV" is "-h -V"; an option with a value takes the rest of the
  // argument ("-Rfile") or else the next one.
  void ReadShorts(std::string_view letters) {
    // The test of stopped() makes the first deciding letter win: "-hx" is help and x is never
    // looked at, while "-xh" is a fault.
    for (size_t i = 0; i < letters.size() && !stopped(); ++i) {
      const auto* row = std::find_if(
          std::begin(kOptions), std::end(kOptions),
          [c = letters[i]](const OptionRow& r) { return r.letter != 0 && r.letter == c; });
      if (row == std::end(kOptions)) {
        Fail("invalid option -- " + Quoted(letters.substr(i, 1)));
      } else if (row->value.empty()) {
        Apply(*row, {});
      } else {
        Apply(*row, i + 1 < letters.size() ? letters.substr(i + 1) : NextValue(*row));
        return;
      }
    }
  }

  // Reached only when a '=' was given, even with nothing after it: "--undo=" is refused here,
  // while "--codepage=" passes an empty value to Apply, which reports it as missing.
  void TakeGivenValue(const OptionRow& row, std::string_view value) {
    if (row.value.empty()) {
      Fail("option " + Quoted("--" + std::string(row.name)) + " doesn't allow an argument");
    } else {
      Apply(row, value);
    }
  }

  std::string_view NextValue(const OptionRow& row) {
    // The next argument is taken as it stands, even if it begins with "-": in "--report --dry-run"
    // the value of --report is "--dry-run".
    if (next_ < arguments_.size()) return arguments_[next_++];
    Fail(Needs("--" + std::string(row.name), row.value));
    return {};
  }

  void Apply(const OptionRow& row, std::string_view value) {
    // NextValue may have failed while the argument for this call was being worked out; its empty
    // result must not be stored.
    if (stopped()) return;
    if (!row.value.empty() && value.empty()) {
      Fail(Needs("--" + std::string(row.name), row.value));
      return;
    }
    // The mode comes before the store, so that a clash of modes is reported and nothing is stored
    // after it.
    if (row.mode != Mode::kDialogue) SelectMode(row.mode);
    // Whether the option suits the mode cannot be told yet: in "--list --undo /a" the mode comes
    // later. CheckOperands goes through this list at the end.
    if (row.modes != 0) given_.push_back(&row);
    if (!stopped() && row.store != nullptr && !row.store(parsed_.line, value)) {
      Fail("invalid argument " + Quoted(value) + " for " + Quoted("--" + std::string(row.name)) +
           " (" + std::string(row.value) + ")");
    }
  }

  void SelectMode(Mode mode) {
    const ModeRow& wanted = RowOf(mode);
    // Replaces a mode chosen earlier without a clash, so "--undo -h" ends as kHelp.
    if (wanted.at_once) {
      // no
      parsed_.line.mode = mode;
      at_once_ = true;
    } else if (parsed_.line.mode != Mode::kDialogue && parsed_.line.mode != mode) {
      // Names the earlier mode first: "--check /a --undo" gives "--check and --undo cannot be used
      // together". The same mode twice is accepted.
      Fail(std::string(RowOf(parsed_.line.mode).option) + " and " + std::string(wanted.option) +
           " cannot be used together");
    } else {
      parsed_.line.mode = mode;
    }
  }

  // Options that only some modes take are checked first: "--list /a"
  // is a missing --undo, not an extra operand.
  void CheckOperands() {
    std::vector<std::string>& operands = parsed_.line.operands;
    // Must come before CheckGiven, because --county and its like have only the kBatch bit: with
    // "/a" they pass, without it they are told that a DIRECTORY is needed.
    if (parsed_.line.mode == Mode::kDialogue && !operands.empty()) {
      parsed_.line.mode = Mode::kBatch;
    }
    // The loop need not stop at a fault, since Fail keeps the first; the option given earliest is
    // the one reported.
    for (const OptionRow* given : given_) CheckGiven(*given);
    if (stopped()) return;
    const ModeRow& row = RowOf(parsed_.line.mode);
    for (size_t i = 0; i < row.required; ++i) {
      if (i >= operands.size() || operands[i].empty()) {
        Fail(Needs(std::string(row.option), row.operands[i]));
        return;
      }
    }
    // For "--undo /a /b /c" two operands are allowed, so operands[2], "/c", is named as the extra
    // one.
    if (operands.size() > OperandsAllowed(row)) {
      Fail("extra operand " + Quoted(operands[OperandsAllowed(row)]));
    } else if (parsed_.line.undo_list && operands.size() > 1) {
      Fail("--undo --list takes no FOLDER");
    } else if (row.finish != nullptr) {
      row.finish(parsed_.line);
    }
  }

  // An option of the batch form met in the dialogue lacks the DIRECTORY;
  // one that no rebuild takes belongs to the mode it names.
  void CheckGiven(const OptionRow& option) {
    const std::string name = "--" + std::string(option.name);
    const Mode mode = parsed_.line.mode;
    if ((option.modes & Bit(mode)) == 0) {
      // With "--list /a" the mode is kBatch (2) and the option has only kUndo (4): neither the
      // mode nor kRebuilds (3) shares a bit with it, so the fault says that it is only for --undo.
      if ((option.modes & kRebuilds) == 0) {
        Fail(name + " is only for " + std::string(RowOf(OnlyModeOf(option)).option));
      } else if (mode == Mode::kDialogue) {
        Fail(Needs(name, "DIRECTORY"));
      } else {
        // In the present table each option with the kDialogue bit has kBatch too, so the mode here
        // is --undo or --check. An option for the dialogue alone would meet the empty name of the
        // batch form.
        Fail(name + " cannot be used with " + std::string(RowOf(mode).option));
      }
    } else if (!option.needs.empty() && !Given(option.needs)) {
      Fail(name + " needs --" + std::string(option.needs));
    }
  }

  // Expects at least one bit in `modes`, which holds for whatever is in given_. With several bits
  // it gives the first match in the order of kModes.
  static Mode OnlyModeOf(const OptionRow& option) {
    const auto* row = std::find_if(std::begin(kModes), std::end(kModes), [&](const ModeRow& m) {
      return (option.modes & Bit(m.mode)) != 0;
    });
    return row->mode;
  }

  bool Given(std::string_view name) const {
    return std::any_of(given_.begin(), given_.end(),
                       [name](const OptionRow* row) { return row->name == name; });
  }

  // The batch form has an empty option name, so its fault reads "vortanelle needs a DIRECTORY".
  static std::string Needs(const std::string& who, std::string_view what) {
    return (who.empty() ? std::string("vortanelle") : who) + " needs a " + std::string(what);
  }

  // Later faults are dropped, which lets callers go on without testing whether an earlier step has
  // failed.
  void Fail(std::string fault) {
    if (parsed_.fault.empty()) parsed_.fault = std::move(fault);
  }

  std::span<const char* const> arguments_;
  // The next argument not yet read; Run and NextValue both advance it, so a value taken by an
  // option is not read again as an operand.
  size_t next_ = 0;
  bool at_once_ = false;
  // The pointers lead into the constant kOptions, so they stay valid. Kept in the order given,
  // with repeats.
  std::vector<const OptionRow*> given_;  // options that apply to some modes only
  ParsedCommandLine parsed_;
};

constexpr char kHelp[] =
    "Usage: vortanelle\n"
    "       vortanelle --codepage 437|850\n"
    "       vortanelle --dry-run [--report FILE]\n"
    "       vortanelle [OPTIONS] DIRECTORY\n"
    "       vortanelle --check DIRECTORY [--codepage 437|850]\n"
    "       vortanelle --undo [--yes] DIRECTORY [FOLDER]\n"
    "       vortanelle --undo --list DIRECTORY\n"
    "       vortanelle -h | --help | -V | --version\n"
    "\n"
    "Rebuilds NAME2.DAT of a PAF 2 database so that it holds only the names\n"
    "that individuals and marriages still use, rewriting the name pointers\n"
    "of INDIV2.DAT and MARR2.DAT, and can standardise place names on the\n"
    "way. Started without arguments it asks, on an 80x24 screen, for the\n"
    "directory of the data files and for the changes to make. Given the\n"
    "DIRECTORY it makes the same run without the dialogue, with the changes\n"
    "the options below name, and prints a summary.\n"
    "\n"
    "No file is changed until the end of a successful run; a failure or\n"
    "Ctrl-C leaves every file as it was. The replaced files are kept in a\n"
    "folder vortanelle-backup-YYYYMMDD-HHMMSS in the data directory.\n"
    "\n"
    "After a run, check the new files with PAF's FRCHK.EXE or, where there is\n"
    "none, with vortanelle --check.\n"
    "\n"
    "Options:\n"
    "  --check DIRECTORY   check the database, changing nothing; reports each\n"
    "                      problem and what a rebuild would drop or join\n"
    "  --codepage 437|850  the DOS code page of the names, for showing them in\n"
    "                      changes.txt and by --check (default 437)\n"
    "  --county add|delete add the term Co. (Par. in Louisiana) to county\n"
    "                      names, or delete it\n"
    "  --county-levels XYZ the level, 2 or 3, of the counties in birth and\n"
    "                      death, christening and burial places (default 222)\n"
    "  --dry-run           make and check the whole run, but change nothing;\n"
    "                      the record of changes goes to standard output\n"
    "  --force             with DIRECTORY: rebuild even when the first look at\n"
    "                      the database finds problems, which --check lists\n"
    "  --report FILE       with --dry-run: write the record of changes to FILE\n"
    "  --state codes|names replace full state names with postal codes, or\n"
    "                      postal codes with full names\n"
    "  --state-levels XYZ  the level, 3 or 4, of the states in the same three\n"
    "                      kinds of place (default 333)\n"
    "  --usa add|remove    put USA in level four of United States places, or\n"
    "                      remove it\n"
    "  --threads N         the most threads a run uses, its own included; 1:\n"
    "                      its own does everything; more (the default): the\n"
    "                      new files are flushed to the disk on others while\n"
    "                      it goes on\n"
    "  --undo DIRECTORY    restore the files of the newest run's backup, or of\n"
    "                      the backup FOLDER, after asking\n"
    "  --list              with --undo: list the backups, newest first\n"
    "  -y, --yes           with --undo: put the files back without asking\n"
    "  -h, --help          show this text\n"
    "  -V, --version       show the version\n"
    "\n"
    "Exit status:\n"
    "  0      after the closing prompt, also after a quit, and after a batch run\n"
    "  1      --undo: no backup, or answered n; --check, batch: problems found\n"
    "  errno  a file error: the system's error number (2: no such file)\n"
    "  64     usage error: a wrong command line\n"
    "  100    short read (a damaged or truncated record)\n"
    "  101    short write\n"
    "  102    more than 65,535 name records needed\n"
    "  103    input ended before the dialogue was done\n"
    "  104    the new files failed their check before the commit\n"
    "  105    a work file of VORTANELLE that cannot be trusted\n"
    "  106    another VORTANELLE run is working on the directory\n"
    "  107    a database file changed while VORTANELLE was working on it\n"
    "  128+N  stopped by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP)\n"
    "See vortanelle(1) for the files it reads, writes and leaves behind.\n";

}  // namespace

ParsedCommandLine ParseCommandLine(std::span<const char* const> arguments) {
  return Parser(arguments).Run();
}

std::string UsageErrorText(std::string_view fault) {
  return "vortanelle: " + std::string(fault) + "\nTry 'vortanelle --help' for more information.\n";
}

std::string HelpText() { return kHelp; }

// The holder and years as LICENSE gives them; a test compares the two.
std::string VersionText() {
  return std::string("vortanelle ") + VORTANELLE_VERSION +
         "\nCopyright (c) 2026-2027 the VORTANELLE developers; MIT licence, no warranty.\n";
}

}  // namespace vortanelle
