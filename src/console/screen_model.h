// What a screen of 25 rows shows, kept from the writes that made it, so
// that it can be drawn again or written out as plain lines.
//
// A cell holds one character (a UTF-8 one whole). A row is not cut at 80
// columns: a longer text stays whole in its row. A line end on the last
// row moves every row up by one, as a terminal scrolls.
#ifndef VORTANELLE_CONSOLE_SCREEN_MODEL_H_
#define VORTANELLE_CONSOLE_SCREEN_MODEL_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace vortanelle {

class ScreenModel {
 public:
  void Clear();
  void MoveTo(int column, int row);
  void Write(std::string_view text);
  // Returns true when the rows moved up to make room.
  bool EndLine();

  int column() const { return column_; }
  int row() const { return row_; }
  // The row's cells from `from_column` on, up to `to_column` (exclusive,
  // 0 for the row's end); trailing blanks are cut at the row's end only.
  std::string Text(int row, int from_column = 1, int to_column = 0) const;

 private:
  using Row = std::vector<std::string>;
  std::array<Row, kScreenRows> rows_;
  int column_ = 1;
  int row_ = 1;
};

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_SCREEN_MODEL_H_
