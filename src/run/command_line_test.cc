#include "run/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_choices.h"

namespace vortanelle {
namespace {

// Puts a space before each argument, for the trace that tells which row of a table failed; an
// empty argument shows only as a second space.
std::string Joined(const std::vector<const char*>& arguments) {
  std::string text;
  for (const char* argument : arguments) text += std::string(" ") + argument;
  return text;
}

struct BadLine {
  std::vector<const char*> arguments;
  const char* fault;
};

const BadLine kBadLines[] = {
    {{"--bogus"}, "unrecognized option '--bogus'"},
    {{"--undo"}, "--undo needs a DIRECTORY"},
    {{"--undo", ""}, "--undo needs a DIRECTORY"},
    {{"--undo", "--"}, "--undo needs a DIRECTORY"},
    {{"--undo", "/a", "/b", "/c"}, "extra operand '/c'"},
    {{"--undo", "--list", "/a", "f"}, "--undo --list takes no FOLDER"},
    {{"--list", "/a"}, "--list is only for --undo"},
    {{"--yes", "/a"}, "--yes is only for --undo"},
    {{"--check", "/a", "--list"}, "--list is only for --undo"},
    {{"--undo", "--list"}, "--undo needs a DIRECTORY"},
    {{"--list=yes", "--undo", "/a"}, "option '--list' doesn't allow an argument"},
    {{"/home/me/paf", "/b"}, "extra operand '/b'"},
    {{"-x"}, "invalid option -- 'x'"},
    {{"-xh"}, "invalid option -- 'x'"},
    {{"--help=yes"}, "option '--help' doesn't allow an argument"},
    {{"--undo=/a"}, "option '--undo' doesn't allow an argument"},
    {{"--Help"}, "unrecognized option '--Help'"},
    {{"--hel"}, "unrecognized option '--hel'"},
    {{"---"}, "unrecognized option '---'"},
    {{"/a", "-"}, "extra operand '-'"},
    {{""}, "vortanelle needs a DIRECTORY"},
    {{"--bogus", "--help"}, "unrecognized option '--bogus'"},
    {{"--undo", "/a", "--bogus"}, "unrecognized option '--bogus'"},
    {{"--check"}, "--check needs a DIRECTORY"},
    {{"--check", "/a", "/b"}, "extra operand '/b'"},
    {{"--check", "/a", "--undo"}, "--check and --undo cannot be used together"},
    {{"--codepage"}, "--codepage needs a 437|850"},
    {{"--codepage="}, "--codepage needs a 437|850"},
    {{"--codepage", "1252"}, "invalid argument '1252' for '--codepage' (437|850)"},
    {{"--check", "/a", "--codepage=cp850"}, "invalid argument 'cp850' for '--codepage' (437|850)"},
    {{"--undo", "/a", "--codepage", "850"}, "--codepage cannot be used with --undo"},
    // The menu's choices belong to the batch form, which needs the directory.
    {{"--county", "add"}, "--county needs a DIRECTORY"},
    {{"--usa", "remove", "--dry-run"}, "--usa needs a DIRECTORY"},
    {{"--county", "plus", "/a"}, "invalid argument 'plus' for '--county' (add|delete)"},
    {{"--county", "Add", "/a"}, "invalid argument 'Add' for '--county' (add|delete)"},
    {{"--state", "code", "/a"}, "invalid argument 'code' for '--state' (codes|names)"},
    {{"--usa", "delete", "/a"}, "invalid argument 'delete' for '--usa' (add|remove)"},
    {{"--county", "add", "--county-levels", "224", "/a"},
     "invalid argument '224' for '--county-levels' (XYZ)"},
    {{"--county", "add", "--county-levels=22", "/a"},
     "invalid argument '22' for '--county-levels' (XYZ)"},
    {{"--county", "add", "--county-levels", "2222", "/a"},
     "invalid argument '2222' for '--county-levels' (XYZ)"},
    {{"--state", "codes", "--state-levels", "332", "/a"},
     "invalid argument '332' for '--state-levels' (XYZ)"},
    {{"--county-levels", "323", "/a"}, "--county-levels needs --county"},
    {{"--state-levels", "343", "--county", "add", "/a"}, "--state-levels needs --state"},
    {{"--county"}, "--county needs a add|delete"},
    {{"--report", "r.txt", "/a"}, "--report needs --dry-run"},
    {{"--report", "r.txt"}, "--report needs --dry-run"},
    {{"--report"}, "--report needs a FILE"},
    {{"--dry-run=yes"}, "option '--dry-run' doesn't allow an argument"},
    {{"--dry-run", "--check", "/a"}, "--dry-run cannot be used with --check"},
    {{"--undo", "/a", "--usa", "add"}, "--usa cannot be used with --undo"},
    {{"--check", "/a", "--report", "r", "--dry-run"}, "--report cannot be used with --check"},
    {{"--threads"}, "--threads needs a N"},
    {{"--threads", "0"}, "invalid argument '0' for '--threads' (N)"},
    {{"--threads", "1025"}, "invalid argument '1025' for '--threads' (N)"},
    {{"--threads", "99999999999"}, "invalid argument '99999999999' for '--threads' (N)"},
    {{"--threads", "-2"}, "invalid argument '-2' for '--threads' (N)"},
    {{"--threads=2x", "/a"}, "invalid argument '2x' for '--threads' (N)"},
    {{"--check", "/a", "--threads", "2"}, "--threads cannot be used with --check"},
};

// The threads a run may use, which the dialogue and the batch form take.
TEST(CommandLineTest, ReadsTheThreadsOfARun) {
  const struct {
    std::vector<const char*> arguments;
    int threads;
  } kCases[] = {
      {{}, 0},
      {{"--threads", "1"}, 1},
      {{"--threads=8", "/a"}, 8},
      {{"/a", "--threads", "1024", "--dry-run"}, 1024},
      {{"--threads", "3", "--threads", "2"}, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Joined(c.arguments));
    ParsedCommandLine parsed = ParseCommandLine(c.arguments);
    EXPECT_EQ(parsed.fault, "");
    EXPECT_EQ(parsed.line.settings.threads, c.threads);
  }
}

TEST(CommandLineTest, NamesTheFaultOfEveryBadLine) {
  for (const BadLine& bad : kBadLines) {
    SCOPED_TRACE(Joined(bad.arguments));
    // The parser receives a view of the row's vector, which the static table keeps alive during
    // the call.
    ParsedCommandLine parsed = ParseCommandLine(bad.arguments);
    // Compares the whole text, so a change of wording in the parser or of a `value` in its option
    // table has to be made here as well.
    EXPECT_EQ(parsed.fault, bad.fault);
  }
}

TEST(CommandLineTest, UsageErrorIsOneLineAndThePointerToHelp) {
  EXPECT_EQ(UsageErrorText("--undo needs a DIRECTORY"),
            "vortanelle: --undo needs a DIRECTORY\n"
            "Try 'vortanelle --help' for more information.\n");
  // A script can tell a usage error from a file error only while the two statuses differ.
  EXPECT_NE(kUsageError, 2);  // 2 stays the errno of a missing file
}

TEST(CommandLineTest, ReadsTheGoodLines) {
  struct Good {
    std::vector<const char*> arguments;
    Mode mode;
    std::string undo_directory;
    std::string check_directory = "";
    CodePage page = CodePage::k437;
    std::string undo_folder = "";
    bool undo_list = false;
    bool undo_yes = false;
  };
  const Good kGood[] = {
      {{}, Mode::kDialogue, ""},
      {{"--"}, Mode::kDialogue, ""},
      {{"--undo", "/home/me/paf"}, Mode::kUndo, "/home/me/paf"},
      {{"/home/me/paf", "--undo"}, Mode::kUndo, "/home/me/paf"},
      {{"--undo", "--", "-odd name"}, Mode::kUndo, "-odd name"},
      {{"--undo", "--undo", "d"}, Mode::kUndo, "d"},
      {{"-h"}, Mode::kHelp, ""},
      {{"--help"}, Mode::kHelp, ""},
      {{"-V"}, Mode::kVersion, ""},
      {{"--version"}, Mode::kVersion, ""},
      {{"-Vh"}, Mode::kVersion, ""},
      // As in GNU programs, --help answers at once, whatever follows.
      {{"--help", "--bogus", "x"}, Mode::kHelp, ""},
      {{"-hx"}, Mode::kHelp, ""},
      {{"--undo", "-h"}, Mode::kHelp, ""},
      {{"--check", "/home/me/paf"}, Mode::kCheck, "", "/home/me/paf"},
      // A path, such as POSIX allows; Windows' /? is read as --help before
      // the line gets here.
      {{"--check", "/?"}, Mode::kCheck, "", "/?"},
      {{"/home/me/paf", "--check", "--codepage", "850"},
       Mode::kCheck,
       "",
       "/home/me/paf",
       CodePage::k850},
      {{"--codepage=850", "--check", "d"}, Mode::kCheck, "", "d", CodePage::k850},
      {{"--codepage", "850", "--codepage", "437", "--check", "d"}, Mode::kCheck, "", "d"},
      {{"--codepage", "850"}, Mode::kDialogue, "", "", CodePage::k850},
      {{"--codepage", "437"}, Mode::kDialogue, ""},
      {{"--undo", "/a", "vortanelle-backup-20261222-021509"},
       Mode::kUndo,
       "/a",
       "",
       CodePage::k437,
       "vortanelle-backup-20261222-021509"},
      {{"--undo", "--list", "/a"}, Mode::kUndo, "/a", "", CodePage::k437, "", true},
      {{"/a", "--list", "--undo"}, Mode::kUndo, "/a", "", CodePage::k437, "", true},
      {{"--undo", "--yes", "/a"}, Mode::kUndo, "/a", "", CodePage::k437, "", false, true},
      {{"-y", "--undo", "/a", "f"}, Mode::kUndo, "/a", "", CodePage::k437, "f", false, true},
  };
  for (const Good& good : kGood) {
    SCOPED_TRACE(Joined(good.arguments));
    ParsedCommandLine parsed = ParseCommandLine(good.arguments);
    EXPECT_EQ(parsed.fault, "");
    EXPECT_EQ(parsed.line.mode, good.mode);
    EXPECT_EQ(parsed.line.undo_directory, good.undo_directory);
    EXPECT_EQ(parsed.line.check_directory, good.check_directory);
    EXPECT_EQ(parsed.line.settings.codePage, good.page);
    EXPECT_EQ(parsed.line.undo_folder, good.undo_folder);
    EXPECT_EQ(parsed.line.undo_list, good.undo_list);
    EXPECT_EQ(parsed.line.undo_yes, good.undo_yes);
  }
}

// Each row gives a DIRECTORY and no option that selects a mode, which is what turns the dialogue
// into kBatch.
TEST(CommandLineTest, ReadsTheBatchFormAsTheMenuWouldLeaveItsChoices) {
  struct Good {
    std::vector<const char*> arguments;
    // Nine keys: the county, state and USA choices, three county levels, three state levels, with
    // a space where nothing was chosen or asked. "135233443" is county add (1), state codes (3),
    // USA add (5), levels 233 and 443.
    std::string options;
    bool dry_run = false;
    std::string report = "";
    std::string directory = "d";
  };
  // "--county add" alone expects 222 and "--state codes" alone 333, the levels filled in after
  // reading. A choice not given leaves its levels blank. Of two --county options the last counts,
  // so add and then delete gives 2.
  const Good kGood[] = {
      {{"/home/me/paf"}, "         ", false, "", "/home/me/paf"},
      {{"--", "-odd"}, "         ", false, "", "-odd"},
      {{"--county", "add", "d"}, "1  222   "},
      {{"d", "--county=delete", "--county-levels", "323"}, "2  323   "},
      {{"--state", "codes", "d"}, " 3    333"},
      {{"--state", "names", "--state-levels=434", "d"}, " 4    434"},
      {{"--usa", "add", "d"}, "  5      "},
      {{"--usa", "remove", "d"}, "  6      "},
      {{"--county", "add", "--county", "delete", "d"}, "2  222   "},
      {{"--county", "add", "--state", "codes", "--usa", "add", "--county-levels", "233",
        "--state-levels", "443", "d"},
       "135233443"},
      {{"--dry-run", "d"}, "         ", true},
      {{"--dry-run", "--report", "r.txt", "d", "--usa", "add"}, "  5      ", true, "r.txt"},
  };
  for (const Good& good : kGood) {
    SCOPED_TRACE(Joined(good.arguments));
    ParsedCommandLine parsed = ParseCommandLine(good.arguments);
    EXPECT_EQ(parsed.fault, "");
    EXPECT_EQ(parsed.line.mode, Mode::kBatch);
    EXPECT_EQ(parsed.line.batch_directory, good.directory);
    EXPECT_EQ(OptionKeys(parsed.line.options), good.options);
    EXPECT_EQ(parsed.line.settings.dryRun, good.dry_run);
    EXPECT_EQ(parsed.line.settings.reportPath, good.report);
  }
}

// Without an operand the mode stays kDialogue, and both options are still accepted since they
// belong to either form of rebuild.
TEST(CommandLineTest, DryRunAndItsReportWorkWithTheDialogue) {
  const std::vector<const char*> arguments = {"--dry-run", "--report=/tmp/r"};
  ParsedCommandLine parsed = ParseCommandLine(arguments);
  EXPECT_EQ(parsed.fault, "");
  EXPECT_EQ(parsed.line.mode, Mode::kDialogue);
  EXPECT_TRUE(parsed.line.settings.dryRun);
  EXPECT_EQ(parsed.line.settings.reportPath, "/tmp/r");
  // Nine spaces: no choice and no default levels, since those are filled in only for the batch
  // form.
  EXPECT_EQ(OptionKeys(parsed.line.options), "         ");
}

TEST(CommandLineTest, HelpAndVersionFitTheScreen) {
  for (const std::string& text : {HelpText(), VersionText()}) {
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      ASSERT_NE(end, std::string::npos) << "the text ends without a line end";
      EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
      start = end + 1;
    }
  }
  EXPECT_TRUE(VersionText().starts_with(std::string("vortanelle ") + VORTANELLE_VERSION + "\n"));
}

}  // namespace
}  // namespace vortanelle
