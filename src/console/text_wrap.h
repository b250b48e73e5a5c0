// Texts of the program's own (reports, the undo, requests) broken into
// lines between words, so that no word is cut at the screen's edge.
#ifndef VORTANELLE_CONSOLE_TEXT_WRAP_H_
#define VORTANELLE_CONSOLE_TEXT_WRAP_H_

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace vortanelle {

// Lines of at most `width` characters, broken at blanks; the blanks at a
// break are dropped. A word longer than `width` (a long path) is cut
// into pieces of `width`. An empty text gives one empty line.
std::vector<std::string> WrapWords(std::string_view text, size_t width);

// The width the program's own texts keep to: within 80 columns, leaving
// the last one free so that no terminal wraps on its own.
constexpr size_t kTextWidth = kScreenColumns - 1;

// Writes the text wrapped to `width`, each line followed by a line end.
Status WriteWrapped(Console& console, std::string_view text, size_t width = kTextWidth);

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_TEXT_WRAP_H_
