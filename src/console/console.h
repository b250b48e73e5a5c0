// The text console of 80 columns by 25 rows that the dialogue runs on.
//
// Two implementations: the terminal (terminal_console_posix.cc) and an
// in-memory screen with scripted input for tests (virtual_console.h).
// Positions are (column, row), counted from 1 at the top left.
#ifndef VORTANELLE_CONSOLE_CONSOLE_H_
#define VORTANELLE_CONSOLE_CONSOLE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"

namespace vortanelle {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr size_t kMaxLineLength = 255;

class Console {
 public:
  virtual ~Console() = default;

  // Blanks the screen; the cursor goes to (1, 1).
  virtual Status Clear() = 0;
  virtual Status MoveTo(int column, int row) = 0;
  // Writes the text at the cursor, which moves past it.
  virtual Status Write(std::string_view text) = 0;
  // The cursor goes to column 1 of the next row.
  virtual Status EndLine() = 0;
  // Reads a line with echo up to Enter; keeps at most its first 255
  // characters and discards the rest of the line and its end.
  // Fails with kInputEnded when input ends first.
  virtual Status ReadLine(std::string* line) = 0;
  // Reads one key without echo and gives its character code.
  // Fails with kInputEnded when input ends first.
  virtual Status ReadKey(int* key) = 0;
  // Makes what was written visible now; used by the progress counters.
  virtual Status Flush() = 0;
  // Sends a failure's report, already shown on the screen, also where
  // errors go (standard error), unless that is where the screen is.
  virtual Status ReportError(std::string_view /*text*/) { return Status::Ok(); }
};

// Writes the text right-aligned in a field of `width` columns: blanks in
// front up to `width` characters in all; a longer text is written whole.
Status WriteRightAligned(Console& console, std::string_view text, int width);
Status WriteNumber(Console& console, int64_t number, int width);
// MoveTo followed by Write.
Status WriteAt(Console& console, int column, int row, std::string_view text);

// One line of a fixed screen: the text at (column, row), then `lineEnds`
// line ends. A column of 0 writes it at the cursor, where the line ends
// before it left off.
struct PlacedLine {
  int column;
  int row;
  std::string_view text;
  int lineEnds;
};

Status WritePlacedLines(Console& console, std::span<const PlacedLine> lines);

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_CONSOLE_H_
