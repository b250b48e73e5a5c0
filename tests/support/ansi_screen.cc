#include "support/ansi_screen.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace vortanelle {

void AnsiScreen::SetRows(int rows) { rows_ = std::clamp(rows, 1, kScreenRows); }

void AnsiScreen::MoveTo(int column, int row) {
  static_cast<void>(screen_.MoveTo(column, std::clamp(row, 1, rows_)));
}

// At the terminal's last row every row moves up by one.
void AnsiScreen::EndLine() {
  if (screen_.cursor_row() < rows_) {
    static_cast<void>(screen_.EndLine());
    return;
  }
  std::vector<std::string> rows;
  for (int row = 2; row <= rows_; ++row) rows.push_back(screen_.Row(row));
  static_cast<void>(screen_.Clear());
  for (size_t i = 0; i < rows.size(); ++i) {
    static_cast<void>(screen_.MoveTo(1, static_cast<int>(i) + 1));
    static_cast<void>(screen_.Write(rows[i]));
  }
  static_cast<void>(screen_.MoveTo(1, rows_));
}

void AnsiScreen::Feed(std::string_view bytes) {
  pending_.append(bytes);
  size_t at = 0;
  while (at < pending_.size()) {
    char c = pending_[at];
    if (c == '\x1b') {
      if (at + 1 >= pending_.size()) break;
      size_t end = at + 2;
      while (end < pending_.size() && !(pending_[end] >= '@' && pending_[end] <= '~')) ++end;
      if (end >= pending_.size()) break;
      Apply(pending_[end], std::string_view(pending_).substr(at + 2, end - at - 2));
      at = end + 1;
      continue;
    }
    if (c == '\n') {
      EndLine();
    } else if (c == '\r') {
      MoveTo(1, screen_.cursor_row());
    } else {
      static_cast<void>(screen_.Write(std::string_view(&c, 1)));
    }
    ++at;
  }
  pending_.erase(0, at);
}

// The count of a cursor move: 1 when none is given.
int CountOf(std::string_view parameters) {
  // The view need not end in a zero byte, so atoi gets a copy; empty parameters give 0, which
  // becomes 1.
  int count = std::atoi(std::string(parameters).c_str());
  return count > 0 ? count : 1;
}

void AnsiScreen::Apply(char final_byte, std::string_view parameters) {
  const int column = screen_.cursor_column(), row = screen_.cursor_row();
  if (final_byte == 'J' && parameters == "2") {
    static_cast<void>(screen_.Clear());
  } else if (final_byte == 'J') {
    // Erased from the cursor to the end of the screen.
    static_cast<void>(screen_.Write(std::string(kScreenColumns + 1 - column, ' ')));
    for (int below = row + 1; below <= rows_; ++below) {
      MoveTo(1, below);
      static_cast<void>(screen_.Write(std::string(kScreenColumns, ' ')));
    }
    MoveTo(column, row);
  } else if (final_byte == 'A') {
    MoveTo(column, row - CountOf(parameters));
  } else if (final_byte == 'B') {
    MoveTo(column, row + CountOf(parameters));
  } else if (final_byte == 'C') {
    MoveTo(column + CountOf(parameters), row);
  } else if (final_byte == 'D') {
    MoveTo(column - CountOf(parameters), row);
  } else if (final_byte == 'H') {
    int row = 1, column = 1;
    std::string p(parameters);
    if (size_t semi = p.find(';'); semi != std::string::npos) {
      row = std::atoi(p.substr(0, semi).c_str());
      column = std::atoi(p.substr(semi + 1).c_str());
    }
    MoveTo(column, row);
  }
  // Colours and cursor visibility change nothing on this screen.
}

}  // namespace vortanelle
