/*
 * Keeps a text screen as rows of cells, one character each, with a cursor counted from 1 that
 * Write, MoveTo and EndLine move and Text does not use.
 */
#include "console/screen_model.h"

#include <algorithm>

#include "base/utf8.h"

namespace vortanelle {
void ScreenModel::Clear() {
  for (Row& row : rows_) row.clear();
  column_ = row_ = 1;
}

void ScreenModel::MoveTo(int column, int row) {
  column_ = std::max(column, 1);
  row_ = std::clamp(row, 1, kScreenRows);
}

void ScreenModel::Write(std::string_view text) {
  Row& row = rows_[row_ - 1];
  for (char c : text) {
    // A continuation byte joins the cell left of the cursor: for C3 A9 the first byte fills a cell
    // and moves the cursor on, the second is added to that cell.
    if (IsUtf8Continuation(c) && column_ > 1 && static_cast<size_t>(column_ - 1) <= row.size()) {
      row[column_ - 2] += c;
      continue;
    }
    if (row.size() < static_cast<size_t>(column_)) row.resize(column_, " ");
    row[column_ - 1] = std::string(1, c);
    ++column_;
  }
}

bool ScreenModel::EndLine() {
  column_ = 1;
  if (row_ < kScreenRows) {
    ++row_;
    return false;
  }
  std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
  rows_.back().clear();
  return true;
}

std::string ScreenModel::Text(int row, int from_column, int to_column) const {
  const Row& cells = rows_[std::clamp(row, 1, kScreenRows) - 1];
  size_t from = static_cast<size_t>(std::max(from_column, 1) - 1);
  size_t to = to_column > 0 ? static_cast<size_t>(to_column - 1) : cells.size();
  std::string text;
  for (size_t i = from; i < to; ++i) text += i < cells.size() ? cells[i] : " ";
  // On a blank row the search gives npos, and npos + 1 is 0, so the whole text goes.
  if (to_column == 0) {
    text.erase(text.find_last_not_of(' ') + 1);
  }
  return text;
}

}  // namespace vortanelle
