#include <gtest/gtest.h>

#include "run/run_platform.h"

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
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CommandFor("--undo", c.directory), c.command);
  }
}

}  // namespace
}  // namespace vortanelle
