#include <gtest/gtest.h>

#include "base/run_platform.h"

namespace vortanelle {
namespace {

// The program is vortanelle.exe there; a directory with a blank is
// quoted, without a last backslash that would escape the closing quote.
TEST(RunPlatformWindowsTest, CommandNamesTheExeAndQuotesBlanks) {
  const struct {
    const char* directory;
    const char* command;
  } kCases[] = {
      {"C:\\PAF\\", "vortanelle.exe --undo C:\\PAF\\"},
      {"D:\\", "vortanelle.exe --undo D:\\"},
      {"C:\\Users\\Ann\\My PAF\\", "vortanelle.exe --undo \"C:\\Users\\Ann\\My PAF\""},
      {"\\\\server\\share\\Smith & Jones\\",
       "vortanelle.exe --undo \"\\\\server\\share\\Smith & Jones\""},
      {"-d\\", "vortanelle.exe --undo .\\-d\\"},
      // cmd would expand %PATH% even in quotes: no quote of the command is
      // cmd's, and a caret after each % keeps it from naming a variable.
      {"C:\\50% off\\%PATH%\\", "vortanelle.exe --undo ^\"C:\\50%^ off\\%^PATH%^\""},
      {"C:\\A&B %x%\\", "vortanelle.exe --undo ^\"C:\\A^&B %^x%^\""},
      {"C:\\%&(\\", "vortanelle.exe --undo ^\"C:\\%^&^(^\""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CommandFor("--undo", c.directory), c.command);
  }
}

}  // namespace
}  // namespace vortanelle
