// Scripts of key and line reads for the terminal consoles of every
// platform, and the cases of input that is no terminal, which every
// platform reads the same way.
#ifndef VORTANELLE_TESTS_SUPPORT_CONSOLE_SCRIPT_H_
#define VORTANELLE_TESTS_SUPPORT_CONSOLE_SCRIPT_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace vortanelle {

// Runs the script on the console: 'K' reads a key, 'L' a line, each after
// writing the marker "<K>" or "<L>". Reports one line per read: "K 113",
// "L hello", or "E <code> <detail>" for a failure, after which the script
// stops.
void RunScript(Console& console, std::string_view script,
               const std::function<void(const std::string&)>& report);
// The same, giving all the lines at once.
std::string RunScript(Console& console, std::string_view script);

// Clears the screen, writes "Hi" at (10, 5) and a line end, then 42 in a
// field of 5 at (0, 99), which the screen holds to (1, 25).
Status DrawSampleScreen(Console& console);
// What that screen is on a terminal.
constexpr char kSampleScreenBytes[] = "\x1b[2J\x1b[H\x1b[5;10HHi\r\n\x1b[25;1H   42";

// Input from a pipe, a script of reads and what comes of it.
struct PipeCase {
  std::string_view name;
  std::string input;
  std::string_view script;
  std::string results;
  std::string output;  // what reached the output, up to the console's end
};

const std::vector<PipeCase>& PipedInputCases();

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_CONSOLE_SCRIPT_H_
