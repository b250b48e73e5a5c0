// An 80x25 screen in memory with scripted input, for tests.
//
// The input is a string of bytes: ReadKey takes one byte, ReadLine takes
// bytes up to '\n' and echoes them as a terminal would. Each time input
// is awaited the screen is saved, so a test can look at every screen the
// dialogue showed, exactly as it stood when the user was asked.
#ifndef VORTANELLE_CONSOLE_VIRTUAL_CONSOLE_H_
#define VORTANELLE_CONSOLE_VIRTUAL_CONSOLE_H_

#include <array>
#include <string>
#include <vector>

#include "console/console.h"

namespace vortanelle {

class VirtualConsole : public Console {
 public:
  explicit VirtualConsole(std::string input = {});

  Status Clear() override;
  Status MoveTo(int column, int row) override;
  Status Write(std::string_view text) override;
  Status EndLine() override;
  Status ReadLine(std::string* line) override;
  Status ReadKey(int* key) override;
  Status Flush() override { return Status::Ok(); }

  // Row `row` (1 to 25) as 80 characters, blanks included.
  std::string Row(int row) const;
  // The text of the row from `column`, `length` characters long.
  std::string Text(int column, int row, size_t length) const;
  // The whole screen, rows joined by '\n' with trailing blanks cut.
  std::string ToString() const;
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  // The screens as they stood at each wait for input, in order.
  const std::vector<std::string>& screens_at_input() const { return screens_; }
  // Input bytes not yet read.
  std::string remaining_input() const { return input_.substr(next_); }
  // How often the cursor was placed on (column, row) by MoveTo.
  int moves_to(int column, int row) const;

 private:
  void PutChar(char c);
  void NewLine();
  void SaveScreen();

  std::array<std::string, kScreenRows> rows_;
  int column_ = 1;
  int row_ = 1;
  std::string input_;
  size_t next_ = 0;
  std::vector<std::string> screens_;
  std::vector<std::pair<int, int>> moves_;
};

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_VIRTUAL_CONSOLE_H_
