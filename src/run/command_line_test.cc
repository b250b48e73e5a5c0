#include "run/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vortanelle {
namespace {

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
    {{"--check", "/a", "--list"}, "--list is only for --undo"},
    {{"--undo", "--list"}, "--undo needs a DIRECTORY"},
    {{"--list=yes", "--undo", "/a"}, "option '--list' doesn't allow an argument"},
    {{"/home/me/paf"}, "extra operand '/home/me/paf'"},
    {{"-x"}, "invalid option -- 'x'"},
    {{"-xh"}, "invalid option -- 'x'"},
    {{"--help=yes"}, "option '--help' doesn't allow an argument"},
    {{"--undo=/a"}, "option '--undo' doesn't allow an argument"},
    {{"--Help"}, "unrecognized option '--Help'"},
    {{"--hel"}, "unrecognized option '--hel'"},
    {{"---"}, "unrecognized option '---'"},
    {{"-"}, "extra operand '-'"},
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
};

TEST(CommandLineTest, NamesTheFaultOfEveryBadLine) {
  for (const BadLine& bad : kBadLines) {
    SCOPED_TRACE(Joined(bad.arguments));
    ParsedCommandLine parsed = ParseCommandLine(bad.arguments);
    EXPECT_EQ(parsed.fault, bad.fault);
  }
}

TEST(CommandLineTest, UsageErrorIsOneLineAndThePointerToHelp) {
  EXPECT_EQ(UsageErrorText("--undo needs a DIRECTORY"),
            "vortanelle: --undo needs a DIRECTORY\n"
            "Try 'vortanelle --help' for more information.\n");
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
      {{"/home/me/paf", "--check", "--codepage", "850"}, Mode::kCheck, "", "/home/me/paf",
       CodePage::k850},
      {{"--codepage=850", "--check", "d"}, Mode::kCheck, "", "d", CodePage::k850},
      {{"--codepage", "850", "--codepage", "437", "--check", "d"}, Mode::kCheck, "", "d"},
      {{"--codepage", "850"}, Mode::kDialogue, "", "", CodePage::k850},
      {{"--codepage", "437"}, Mode::kDialogue, ""},
      {{"--undo", "/a", "vortanelle-backup-20261222-021509"}, Mode::kUndo, "/a", "",
       CodePage::k437, "vortanelle-backup-20261222-021509"},
      {{"--undo", "--list", "/a"}, Mode::kUndo, "/a", "", CodePage::k437, "", true},
      {{"/a", "--list", "--undo"}, Mode::kUndo, "/a", "", CodePage::k437, "", true},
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
  }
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
  EXPECT_EQ(VersionText(), std::string("vortanelle ") + VORTANELLE_VERSION + "\n");
}

}  // namespace
}  // namespace vortanelle
