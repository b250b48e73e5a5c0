#include "console/plain_console.h"

namespace vortanelle {

PlainConsole::PlainConsole(std::unique_ptr<Console> inner) : inner_(std::move(inner)) {}

PlainConsole::~PlainConsole() {
  static_cast<void>(WriteRowsThrough(kScreenRows));
  static_cast<void>(inner_->Flush());
}

Status PlainConsole::Clear() {
  VORTANELLE_RETURN_IF_ERROR(WriteRowsThrough(kScreenRows));
  model_.Clear();
  written_rows_ = written_columns_ = 0;
  changed_.reset();
  blank_pending_ = written_ever_;
  written_on_screen_ = false;
  return Status::Ok();
}

Status PlainConsole::MoveTo(int column, int row) {
  model_.MoveTo(column, row);
  return Status::Ok();
}

Status PlainConsole::Write(std::string_view text) {
  changed_.set(model_.row());
  model_.Write(text);
  return Status::Ok();
}

// The top row is written before it scrolls away.
Status PlainConsole::EndLine() {
  if (model_.row() == kScreenRows) VORTANELLE_RETURN_IF_ERROR(WriteRowsThrough(1));
  if (model_.EndLine()) {
    written_rows_ = std::max(written_rows_ - 1, 0);
    changed_ >>= 1;
  }
  return Status::Ok();
}

// The rows above the cursor that did not change since the last flush.
Status PlainConsole::Flush() {
  int last = model_.row() - 1;
  for (int row = written_rows_ + 1; row <= last; ++row) {
    if (changed_.test(row)) {
      last = row - 1;
      break;
    }
  }
  VORTANELLE_RETURN_IF_ERROR(WriteRowsThrough(last));
  changed_.reset();
  return inner_->Flush();
}

Status PlainConsole::ReadKey(int* key) {
  VORTANELLE_RETURN_IF_ERROR(WritePrompt());
  return inner_->ReadKey(key);
}

// The inner console echoes the line where it must; here the line only
// goes into the screen, already written out.
Status PlainConsole::ReadLine(std::string* line) {
  VORTANELLE_RETURN_IF_ERROR(WritePrompt());
  VORTANELLE_RETURN_IF_ERROR(inner_->ReadLine(line));
  model_.Write(*line);
  written_rows_ = model_.row();
  written_columns_ = 0;
  changed_.reset(model_.row());
  if (model_.EndLine()) written_rows_ = std::max(written_rows_ - 1, 0);
  return Status::Ok();
}

Status PlainConsole::WritePrompt() {
  VORTANELLE_RETURN_IF_ERROR(WriteRowsThrough(model_.row() - 1));
  std::string prompt = model_.Text(model_.row(), written_columns_ + 1, model_.column());
  if (!prompt.empty()) {
    if (blank_pending_ && written_columns_ == 0) VORTANELLE_RETURN_IF_ERROR(inner_->EndLine());
    blank_pending_ = false;
    VORTANELLE_RETURN_IF_ERROR(inner_->Write(prompt));
    written_columns_ = model_.column() - 1;
    written_on_screen_ = written_ever_ = true;
  }
  return inner_->Flush();
}

Status PlainConsole::WriteRowsThrough(int last) {
  for (int row = written_rows_ + 1; row <= last; ++row) {
    VORTANELLE_RETURN_IF_ERROR(WriteLine(model_.Text(row, written_columns_ + 1)));
    written_rows_ = row;
    written_columns_ = 0;
  }
  return Status::Ok();
}

// A row whose start went out before the input ends here even when the
// rest of it is empty.
Status PlainConsole::WriteLine(const std::string& text) {
  if (text.empty() && written_columns_ == 0) {
    blank_pending_ = blank_pending_ || written_on_screen_;
    return Status::Ok();
  }
  if (blank_pending_ && written_columns_ == 0) VORTANELLE_RETURN_IF_ERROR(inner_->EndLine());
  blank_pending_ = false;
  if (!text.empty()) VORTANELLE_RETURN_IF_ERROR(inner_->Write(text));
  written_on_screen_ = written_ever_ = true;
  return inner_->EndLine();
}

}  // namespace vortanelle
