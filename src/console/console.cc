/*
 * Builds placed, padded and multi-line output from the basic console calls, handing the first
 * failure straight back to the caller.
 */
#include "console/console.h"

namespace vortanelle {

Status WriteRightAligned(Console& console, std::string_view text, int width) {
  // "100" in a width of 6 gets three blanks. Testing for a positive width first keeps a negative
  // one from turning into a huge unsigned number.
  if (width > 0 && text.size() < static_cast<size_t>(width)) {
    VORTANELLE_RETURN_IF_ERROR(console.Write(std::string(width - text.size(), ' ')));
  }
  return console.Write(text);
}

// A minus sign takes up a column of the field.
Status WriteNumber(Console& console, int64_t number, int width) {
  return WriteRightAligned(console, std::to_string(number), width);
}

Status WriteAt(Console& console, int column, int row, std::string_view text) {
  VORTANELLE_RETURN_IF_ERROR(console.MoveTo(column, row));
  return console.Write(text);
}

Status WritePlacedLines(Console& console, std::span<const PlacedLine> lines) {
  for (const PlacedLine& line : lines) {
    if (line.column > 0) {
      VORTANELLE_RETURN_IF_ERROR(console.MoveTo(line.column, line.row));
    }
    VORTANELLE_RETURN_IF_ERROR(console.Write(line.text));
    for (int i = 0; i < line.lineEnds; ++i) {
      VORTANELLE_RETURN_IF_ERROR(console.EndLine());
    }
  }
  return Status::Ok();
}

}  // namespace vortanelle
