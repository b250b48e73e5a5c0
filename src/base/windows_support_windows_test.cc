#include "base/windows_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vortanelle {
namespace {

// What the console passes for a command line typed at its prompt: the
// arguments of every letter, in UTF-8, split as Windows programs split
// theirs, and the help switch of Windows.
TEST(WindowsSupportTest, ReadsTheArgumentsOfTheCommandLineAsUtf8) {
  const struct {
    const wchar_t* command_line;
    std::vector<std::string> arguments;
  } kCases[] = {
      {L"vortanelle.exe --check \"C:\\Users\\J\u00fcrgen\\PAF\"",
       {"--check", "C:\\Users\\J\xc3\xbcrgen\\PAF"}},
      {L"\"C:\\Program Files\\v\\vortanelle.exe\" --undo D:\\\u0141\u00f3d\u017a\\PAF",
       {"--undo",
        "D:\\\xc5\x81\xc3\xb3"
        "d\xc5\xba\\PAF"}},
      // Beyond the 16 bits of one UTF-16 unit: a surrogate pair.
      {L"vortanelle.exe C:\\\U0001F333", {"C:\\\xf0\x9f\x8c\xb3"}},
      {L"vortanelle.exe /?", {"--help"}},
      {L"vortanelle.exe --check /? C:\\PAF", {"--check", "--help", "C:\\PAF"}},
      {L"vortanelle.exe \"/?\"", {"--help"}},
      {L"vortanelle.exe /?x C:\\?", {"/?x", "C:\\?"}},
      {L"vortanelle.exe", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Utf8FromWide(c.command_line));
    std::optional<std::vector<std::string>> arguments = ArgumentsOfCommandLine(c.command_line);
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(*arguments, c.arguments);
  }
  EXPECT_FALSE(ArgumentsOfCommandLine(L"").has_value());
}

}  // namespace
}  // namespace vortanelle
