/*
 * Drives a console through a fixed set of reads and drawing calls and writes down what came of
 * them, so that different consoles can be held to one expectation. The second RunScript gathers
 * into one string what the first reports line by line, and the piped cases pair an input and a
 * script with the results and output they should give.
 */
#include "support/console_script.h"

namespace vortanelle {

void RunScript(Console& console, std::string_view script,
               const std::function<void(const std::string&)>& report) {
  for (char op : script) {
    Status status;
    std::string result;
    // Any character other than 'K' reads a line.
    if (op == 'K') {
      status = console.Write("<K>");
      int key = -1;
      if (status.ok()) status = console.ReadKey(&key);
      result = "K " + std::to_string(key);
    } else {
      status = console.Write("<L>");
      std::string line;
      if (status.ok()) status = console.ReadLine(&line);
      result = "L " + line;
    }
    if (!status.ok()) {
      // An empty detail still leaves the space before it, so the cases expect "E 103 " with a
      // blank at the end.
      report("E " + std::to_string(status.code()) + " " + status.detail() + "\n");
      return;
    }
    report(result + "\n");
  }
}

std::string RunScript(Console& console, std::string_view script) {
  std::string results;
  RunScript(console, script, [&](const std::string& line) { results += line; });
  return results;
}

Status DrawSampleScreen(Console& console) {
  VORTANELLE_RETURN_IF_ERROR(console.Clear());
  VORTANELLE_RETURN_IF_ERROR(console.MoveTo(10, 5));
  VORTANELLE_RETURN_IF_ERROR(console.Write("Hi"));
  VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  VORTANELLE_RETURN_IF_ERROR(console.MoveTo(0, 99));
  return WriteNumber(console, 42, 5);
}

const std::vector<PipeCase>& PipedInputCases() {
  // Of these 300 characters 255 are kept and 256 echoed, and the next key is the x after the line
  // end, 120, so the rest of the line must be read and dropped.
  static const std::string longer(300, 'b');
  static const std::vector<PipeCase> cases = {
      {"keys are bytes, escapes undecoded", "q\x10\x1b[A\n", "KKKKKK",
       "K 113\nK 16\nK 27\nK 91\nK 65\nK 10\n", "<K><K><K><K><K><K>"},
      {"lines are echoed, CR LF ends a line", "hello\r\n\nD:\\PAF\n", "LLL",
       "L hello\nL \nL D:\\PAF\n", "<L>hello\r\r\n<L>\r\n<L>D:\\PAF\r\n"},
      {"a CR inside a line is kept", "a\rb\n", "L", "L a\rb\n", "<L>a\rb\r\n"},
      {"a long line keeps 255 characters", longer + "\nx", "LK",
       "L " + std::string(255, 'b') + "\nK 120\n", "<L>" + std::string(256, 'b') + "\r\n<K>"},
      {"end of input at a key", "k", "KK", "K 107\nE 103 \n", "<K><K>"},
      {"end of input in a line", "abc", "L", "E 103 \n", "<L>abc"},
      {"no input at all", "", "L", "E 103 \n", "<L>"},
  };
  return cases;
}

}  // namespace vortanelle
