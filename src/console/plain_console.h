// The dialogue as plain lines, for output that is no terminal (a pipe, a
// file) or a terminal that takes no sequences (TERM dumb or unset).
//
// The screens are kept in memory and written out row by row, in row
// order, without any positioning: a screen's rows when input is awaited
// (the row of the prompt up to the cursor) and when the screen is
// cleared. Leading blank rows are left out and a run of blank rows, or
// the change to a new screen, gives one empty line. A row that changes
// between two flushes, such as a progress counter, is written only once
// the rows below it are reached, so each pass shows its last number once.
//
// The inner console does the input and takes the lines: it is only asked
// to Write and EndLine, never to Clear or MoveTo, so it writes no escape
// sequence when its line end is a plain one.
#ifndef VORTANELLE_CONSOLE_PLAIN_CONSOLE_H_
#define VORTANELLE_CONSOLE_PLAIN_CONSOLE_H_

#include <bitset>
#include <memory>

#include "console/console.h"
#include "console/screen_model.h"

namespace vortanelle {

class PlainConsole : public Console {
 public:
  explicit PlainConsole(std::unique_ptr<Console> inner);
  // Writes what is left of the screen.
  ~PlainConsole() override;

  Status Clear() override;
  Status MoveTo(int column, int row) override;
  Status Write(std::string_view text) override;
  Status EndLine() override;
  Status ReadLine(std::string* line) override;
  Status ReadKey(int* key) override;
  Status Flush() override;
  Status ReportError(std::string_view text) override { return inner_->ReportError(text); }

 private:
  // Writes the rows after those written up to `last` (0: none).
  Status WriteRowsThrough(int last);
  // Writes the cursor's row up to the cursor, to stand before the input.
  Status WritePrompt();
  Status WriteLine(const std::string& text);

  std::unique_ptr<Console> inner_;
  ScreenModel model_;
  int written_rows_ = 0;     // rows 1 to this one are out
  int written_columns_ = 0;  // columns of the next row that are out
  bool blank_pending_ = false;
  bool written_on_screen_ = false;
  bool written_ever_ = false;
  std::bitset<kScreenRows + 1> changed_;  // rows changed since the last flush
};

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_PLAIN_CONSOLE_H_
