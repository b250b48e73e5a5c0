/*
 * Keeps a screen as rows of fixed length and a cursor counted from 1, and plays scripted input
 * against it. Written text goes byte by byte through PutChar, which shares NewLine with EndLine
 * and the echo of ReadLine, so wrapping and scrolling work alike for all three. Both read methods
 * save the screen first, then take bytes from the one position next_.
 */
#include "console/virtual_console.h"

#include <algorithm>

namespace vortanelle {

VirtualConsole::VirtualConsole(std::string input) : input_(std::move(input)) {
  rows_.fill(std::string(kScreenColumns, ' '));
}

Status VirtualConsole::Clear() {
  rows_.fill(std::string(kScreenColumns, ' '));
  column_ = 1;
  row_ = 1;
  return Status::Ok();
}

Status VirtualConsole::MoveTo(int column, int row) {
  column_ = std::clamp(column, 1, kScreenColumns);
  row_ = std::clamp(row, 1, kScreenRows);
  // The place is recorded as it was asked for, not as clamped, so moves_to must be given the
  // caller's own numbers.
  moves_.emplace_back(column, row);
  return Status::Ok();
}

Status VirtualConsole::Write(std::string_view text) {
  for (char c : text) PutChar(c);
  return Status::Ok();
}

Status VirtualConsole::EndLine() {
  NewLine();
  return Status::Ok();
}

// A text that reaches past column 80 goes on in the next row, and a line
// end on the last row scrolls the screen up, as on a text-mode console.
void VirtualConsole::PutChar(char c) {
  // The wrap waits for the next character: after 80 characters the column is 81 and the row is
  // unchanged, so an EndLine then moves down one row, not two.
  if (column_ > kScreenColumns) NewLine();
  rows_[row_ - 1][column_ - 1] = c;
  ++column_;
}

void VirtualConsole::NewLine() {
  column_ = 1;
  if (row_ < kScreenRows) {
    ++row_;
    return;
  }
  std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
  rows_.back() = std::string(kScreenColumns, ' ');
}

void VirtualConsole::SaveScreen() { screens_.push_back(ToString()); }

Status VirtualConsole::ReadLine(std::string* line) {
  SaveScreen();
  size_t end = input_.find('\n', next_);
  if (end == std::string::npos) {
    // An unfinished last line is used up but not handed over; *line stays as it was.
    next_ = input_.size();
    return Status::Error(kInputEnded, "standard input");
  }
  std::string typed = input_.substr(next_, end - next_);
  next_ = end + 1;
  static_cast<void>(Write(typed));
  NewLine();
  // The echo above shows the whole typed line; only the result is cut.
  if (typed.size() > kMaxLineLength) typed.resize(kMaxLineLength);
  *line = typed;
  return Status::Ok();
}

Status VirtualConsole::ReadKey(int* key) {
  SaveScreen();
  if (next_ >= input_.size()) return Status::Error(kInputEnded, "standard input");
  *key = static_cast<unsigned char>(input_[next_++]);
  return Status::Ok();
}

std::string VirtualConsole::Row(int row) const { return rows_.at(row - 1); }

std::string VirtualConsole::Text(int column, int row, size_t length) const {
  return Row(row).substr(column - 1, length);
}

std::string VirtualConsole::ToString() const {
  std::string all;
  for (const std::string& row : rows_) {
    size_t end = row.find_last_not_of(' ');
    all += row.substr(0, end == std::string::npos ? 0 : end + 1);
    all += '\n';
  }
  return all;
}

int VirtualConsole::moves_to(int column, int row) const {
  return static_cast<int>(std::count(moves_.begin(), moves_.end(), std::make_pair(column, row)));
}

}  // namespace vortanelle
