#include "console/screen_rules.h"

#include <algorithm>
#include <string_view>

#include "console/console.h"
#include "console/text_wrap.h"

namespace vortanelle {

bool LargeEnough(TerminalSize size) {
  if (size.columns <= 0 || size.rows <= 0) return true;
  return size.columns >= kScreenColumns && size.rows >= kRowsUsed;
}

std::vector<std::string> SizeRequestLines(TerminalSize size) {
  const std::string need = "VORTANELLE needs a terminal of at least " +
                           std::to_string(kScreenColumns) + " columns and " +
                           std::to_string(kRowsUsed) + " rows (this one is " +
                           std::to_string(size.columns) + "x" + std::to_string(size.rows) + ").";
  const size_t width = static_cast<size_t>(std::max(size.columns - 1, 20));
  std::vector<std::string> lines = WrapWords(need, width);
  for (std::string& line :
       WrapWords("Make it larger and press Enter, or press Q to quit.", width)) {
    lines.push_back(std::move(line));
  }
  return lines;
}

bool TermTakesSequences(const char* term) {
  // The null check must come first, since a string_view cannot be made from null.
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

}  // namespace vortanelle
