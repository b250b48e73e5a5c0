// The manual page and the manual of the Windows zip against the program:
// the options and exit statuses that `vortanelle --help` lists must be the
// ones each manual documents, so that none can change without the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "commit/work_files.h"
#include "support/binary_run.h"

namespace vortanelle {
namespace {

// The roff escapes the page uses, as they read on the screen; font
// changes read as nothing.
constexpr struct {
  std::string_view escape;
  std::string_view text;
} kEscapes[] = {
    {"\\fB", ""}, {"\\fI", ""},   {"\\fR", ""},    {"\\fP", ""},    {"\\-", "-"},   {"\\e", "\\"},
    {"\\&", ""},  {"\\(aq", "'"}, {"\\(lq", "\""}, {"\\(rq", "\""}, {"\\(em", "-"}, {"\\(ti", "~"},
};

// One pass from left to right, so that what an escape gives is not read
// as an escape again.
std::string PlainText(std::string_view line) {
  std::string text;
  while (!line.empty()) {
    const auto* e = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                 [line](const auto& e) { return line.starts_with(e.escape); });
    if (e != std::end(kEscapes)) {
      text += e->text;
      line.remove_prefix(e->escape.size());
    } else {
      text += line.front();
      line.remove_prefix(1);
    }
  }
  return text;
}

// A request line gives its arguments (quotes dropped), text gives itself.
std::string LineText(const std::string& line) {
  if (line.empty() || line[0] != '.') return PlainText(line);
  std::string::size_type space = line.find(' ');
  if (space == std::string::npos) return "";
  std::string args = line.substr(space + 1);
  std::erase(args, '"');
  return PlainText(args);
}

std::string FirstWord(const std::string& text) {
  std::istringstream in(text);
  std::string word;
  in >> word;
  return word;
}

using Sections = std::map<std::string, std::vector<std::string>>;

// The page's lines by the heading of their section.
Sections ReadSections(const std::string& page) {
  Sections sections;
  std::istringstream in(page);
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.starts_with(".SH ")) {
      current = LineText(line);
      sections[current];
    } else if (!current.empty()) {
      sections[current].push_back(line);
    }
  }
  return sections;
}

// Long options, and short ones standing alone ("-h", not the "-" inside
// a word or the "-N" of a file name).
std::set<std::string> OptionsIn(const std::string& text) {
  std::set<std::string> options;
  std::regex option(R"(--[a-z][a-z-]*|(^|[\s\[|,])-[A-Za-z](?![\w-]))");
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) {
    std::string found = it->str();
    options.insert(found.substr(found.find('-')));
  }
  return options;
}

// The tag of each .TP entry: the code that the entry explains.
std::set<std::string> TaggedCodes(const std::vector<std::string>& lines) {
  std::set<std::string> codes;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].starts_with(".TP")) {
      codes.insert(FirstWord(LineText(lines[i + 1])));
    }
  }
  return codes;
}

// The first word of each indented line under "Exit status:".
std::set<std::string> HelpExitCodes(const std::string& help) {
  std::set<std::string> codes;
  std::istringstream in(help);
  std::string line;
  while (std::getline(in, line) && !line.starts_with("Exit status")) {
  }
  while (std::getline(in, line) && line.starts_with("  ")) {
    codes.insert(FirstWord(line));
  }
  return codes;
}

class ManPageTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string page = ReadFileBytes(MAN_PAGE);
    ASSERT_FALSE(page.empty()) << "cannot read " << MAN_PAGE;
    sections_ = ReadSections(page);
    BinaryResult result = RunBinary(VORTANELLE_BINARY, "", "--help");
    ASSERT_EQ(result.exit_status, 0) << result.output;
    help_ = result.output;
  }

  std::string SectionText(const std::string& name) {
    std::string text;
    for (const std::string& line : sections_[name]) {
      text += LineText(line) + "\n";
    }
    return text;
  }

  Sections sections_;
  std::string help_;
};

TEST_F(ManPageTest, HasEverySection) {
  for (const char* name :
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "THE DIALOGUE", "FILES", "SAFETY",
        "CHECKING A DATABASE", "UNDO", "EXIT STATUS", "EXAMPLES", "SEE ALSO"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(sections_.contains(name));
  }
}

TEST_F(ManPageTest, DocumentsTheOptionsThatHelpLists) {
  std::set<std::string> listed = OptionsIn(help_);
  for (const char* option : {"--help", "-h", "--version", "-V", "--undo", "--dry-run", "--report",
                             "--county", "--county-levels", "--state", "--state-levels", "--usa"}) {
    EXPECT_TRUE(listed.contains(option)) << option << " in\n" << help_;
  }
  EXPECT_EQ(OptionsIn(SectionText("SYNOPSIS")), listed);
  EXPECT_EQ(OptionsIn(SectionText("OPTIONS")), listed);
}

// "--check DIRECTORY" in --help is "--check directory" on the page: each
// option that takes a value names the same one in both.
TEST_F(ManPageTest, GivesTheOptionsTheValuesThatHelpGives) {
  std::map<std::string, std::string> values;
  std::istringstream in(help_);
  std::string line;
  std::regex entry(R"(^  (?:-[a-zA-Z], )?(--[a-z][a-z-]*) ([A-Z0-9|]+) )");
  while (std::getline(in, line)) {
    std::smatch match;
    if (std::regex_search(line, match, entry)) values[match[1]] = match[2];
  }
  EXPECT_TRUE(values.contains("--check") && values.contains("--codepage")) << help_;
  // Lower case, and the blanks of the page's quoting as one.
  std::string options;
  for (unsigned char c : SectionText("OPTIONS")) {
    if (!std::isspace(c) || options.empty() || options.back() != ' ') {
      options += std::isspace(c) ? ' ' : static_cast<char>(std::tolower(c));
    }
  }
  for (auto [option, value] : values) {
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(options.find(option + " " + value), std::string::npos) << option << " " << value;
  }
}

TEST_F(ManPageTest, DocumentsTheExitStatusesThatHelpLists) {
  std::set<std::string> listed = HelpExitCodes(help_);
  for (const char* code : {"0", "64", "106", "107", "128+N"}) {
    EXPECT_TRUE(listed.contains(code)) << code << " in\n" << help_;
  }
  EXPECT_FALSE(listed.contains("2")) << "2 is the errno of a missing file";
  EXPECT_EQ(TaggedCodes(sections_["EXIT STATUS"]), listed);
}

TEST_F(ManPageTest, NamesTheJournalFiles) {
  std::string files = SectionText("FILES");
  for (const char* name : {kJournalName, kJournalDraftName}) {
    SCOPED_TRACE(name);
    EXPECT_NE(files.find(name), std::string::npos);
  }
}

// The Windows zip's texts, README.txt and the manual vortanelle.txt, are
// written for a Windows user, who has no shell and no FRCHK.EXE.
class WindowsTextsTest : public testing::Test {
 protected:
  static std::string Text(const char* name) {
    std::string text = ReadFileBytes(std::string(SOURCE_DIR) + "/" + name);
    EXPECT_FALSE(text.empty()) << "cannot read " << name;
    return text;
  }

  // The lines of the manual from the heading `from` to the heading `to`.
  static std::vector<std::string> ManualLines(const std::string& from, const std::string& to) {
    std::istringstream in(Text("docs/vortanelle-windows.txt"));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line) && line != from) {
    }
    while (std::getline(in, line) && line != to) lines.push_back(line);
    return lines;
  }

  static constexpr const char* kTexts[] = {"docs/vortanelle-windows.txt",
                                           "packaging/README-windows.txt"};
};

TEST_F(WindowsTextsTest, TheManualDocumentsTheOptionsAndExitStatusesThatHelpLists) {
  BinaryResult help = RunBinary(VORTANELLE_BINARY, "", "--help");
  ASSERT_EQ(help.exit_status, 0) << help.output;
  EXPECT_EQ(OptionsIn(Text("docs/vortanelle-windows.txt")), OptionsIn(help.output));
  // An entry starts two blanks in; its lines go on further in.
  std::set<std::string> codes;
  for (const std::string& line : ManualLines("Exit status", "Licence")) {
    if (line.starts_with("  ") && line.size() > 2 && line[2] != ' ') codes.insert(FirstWord(line));
  }
  EXPECT_EQ(codes, HelpExitCodes(help.output));
}

TEST_F(WindowsTextsTest, SpeakToAWindowsUser) {
  for (const char* name : kTexts) {
    SCOPED_TRACE(name);
    const std::string text = Text(name);
    for (const char* command : {"vortanelle.exe --check C:\\PAF", "vortanelle.exe --dry-run",
                                "vortanelle.exe --undo C:\\PAF", "/?"}) {
      EXPECT_NE(text.find(command), std::string::npos) << command;
    }
    for (const char* posix : {"~/", "$HOME", "/home", "printf", "| less", "rm -r", "chmod", "sudo",
                              "SIGTERM", "SIGHUP", "terminal", "shell"}) {
      EXPECT_EQ(text.find(posix), std::string::npos) << posix;
    }
    // FRCHK.EXE comes up only to say that 64-bit Windows cannot run it.
    std::istringstream in(text + "\n\n");
    std::string paragraph, line;
    while (std::getline(in, line)) {
      if (!line.empty()) {
        paragraph += line + " ";
        continue;
      }
      if (paragraph.find("FRCHK") != std::string::npos) {
        EXPECT_NE(paragraph.find("64-bit Windows cannot run"), std::string::npos) << paragraph;
      }
      paragraph.clear();
    }
  }
}

}  // namespace
}  // namespace vortanelle
