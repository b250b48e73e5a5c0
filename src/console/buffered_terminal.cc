/*
 * Runs the dialogue's drawing and reading over a terminal that a derived class supplies. Drawing
 * calls go two ways: into screen_, the model from which the screen can be drawn again, and into
 * output_, the bytes waiting to be written. Reading a key or editing a line starts with
 * PrepareToRead, and a change of size reported during the wait leads back to the size check. Flush
 * does not wait for a key: it swaps the screen for the size request and back, and request_shown_
 * remembers that the request is up.
 */
#include "console/buffered_terminal.h"

#include <chrono>

#include "base/ascii_case.h"
#include "console/line_editor.h"
#include "console/piped_input.h"
#include "console/screen_sequences.h"
#include "console/stop_signals.h"

namespace vortanelle {

Status TerminalError(int error) { return Status::Error(error, "terminal"); }

Status InputEnded() { return Status::Error(kInputEnded, "standard input"); }

Status ResizedStatus() { return Status::Error(kResized, "terminal"); }

Status StopStatus() {
  if (int signal_number = PendingStopSignal()) {
    return Status::StoppedBy(signal_number);
  }
  return Status::Ok();
}

// Only differences between two results mean anything; the clock does not jump when the time of day
// is set.
int64_t SteadyMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Status BufferedTerminal::Clear() {
  // The model follows the drawing even on a plain terminal, where no sequence is written.
  screen_.Clear();
  return Put(traits_.plain ? "" : kClearScreen);
}

Status BufferedTerminal::MoveTo(int column, int row) {
  screen_.MoveTo(column, row);
  return Put(traits_.plain ? "" : CursorTo(column, row));
}

Status BufferedTerminal::Write(std::string_view text) {
  screen_.Write(text);
  return Put(text);
}

Status BufferedTerminal::EndLine() {
  screen_.EndLine();
  return Put(traits_.line_end);
}

Status BufferedTerminal::Flush() {
  // What the dialogue wrote behind the request is in the screen kept.
  if (request_shown_) output_.clear();
  // This comes after the clearing above, which would otherwise drop the request or the redrawn
  // screen that is put here.
  if (traits_.sized) AnswerResizeAtOnce();
  return WriteBuffered();
}

Status BufferedTerminal::WriteBuffered() {
  if (output_.empty()) return Status::Ok();
  int error = WriteOut(output_);
  // Writing it again would only fail again.
  output_.clear();
  if (error != 0) return TerminalError(error);
  return Status::Ok();
}

Status BufferedTerminal::ReadKey(int* key) {
  VORTANELLE_RETURN_IF_ERROR(PrepareToRead(kKeyMode));
  for (;;) {
    ScannedKey scanned;
    std::string bytes;
    Status status = NextKey(&scanned, &bytes);
    if (status.code() == kResized) {
      // The size is checked again before the wait goes on; keys already typed are still queued.
      VORTANELLE_RETURN_IF_ERROR(PrepareToRead(kKeyMode));
      continue;
    }
    VORTANELLE_RETURN_IF_ERROR(status);
    *key = scanned.code;
    return Status::Ok();
  }
}

Status BufferedTerminal::ReadLine(std::string* line) {
  Status status = traits_.edits_lines ? EditLine(line) : ReadTypedLine(line);
  if (status.ok()) {
    // Until now the typed text was only echoed to the terminal. The model needs it too, or a later
    // redraw would lose the line and put the cursor on the wrong row.
    screen_.Write(*line);
    screen_.EndLine();
  }
  return status;
}

Status BufferedTerminal::PrepareToRead(InputMode mode) {
  VORTANELLE_RETURN_IF_ERROR(EnterMode(mode));
  bool redrawn = false;
  VORTANELLE_RETURN_IF_ERROR(GuardSize(&redrawn));
  VORTANELLE_RETURN_IF_ERROR(WriteBuffered());
  // Checked last, so that a signal that is already pending ends the read before it waits, with the
  // prompt already written.
  return StopStatus();
}

Status BufferedTerminal::GatherLine(bool echo_all, std::string* line) {
  LineGatherer gatherer;
  bool echo_here = true;
  while (!gatherer.Take(input_, echo_here ? &output_ : nullptr)) {
    // The first Take saw only bytes that were in hand before the wait; from here on the caller's
    // choice decides about the echo.
    echo_here = echo_all;
    VORTANELLE_RETURN_IF_ERROR(WriteBuffered());
    VORTANELLE_RETURN_IF_ERROR(ReadMore());
  }
  if (echo_here) output_ += traits_.line_end;
  *line = gatherer.Finish();
  return WriteBuffered();
}

Status BufferedTerminal::GuardSize(bool* redrawn) {
  *redrawn = false;
  if (!traits_.sized) return Status::Ok();
  bool asked = false;
  // The size is measured anew on each round, so both Enter and a resize lead to a fresh decision.
  for (TerminalSize size = TakeSize(); !LargeEnough(size); size = TakeSize()) {
    asked = true;
    VORTANELLE_RETURN_IF_ERROR(AwaitLargerTerminal(size));
  }
  // A request shown during a pass is taken away too.
  *redrawn = asked || request_shown_;
  request_shown_ = false;
  if (*redrawn) DrawScreenAgain();
  return Status::Ok();
}

// Enter looks at the size again, and so does a change of size; Q quits.
Status BufferedTerminal::AwaitLargerTerminal(TerminalSize size) {
  PutSizeRequest(size);
  VORTANELLE_RETURN_IF_ERROR(EnterMode(kKeyMode));
  VORTANELLE_RETURN_IF_ERROR(WriteBuffered());
  for (;;) {
    ScannedKey key;
    std::string bytes;
    Status status = NextKey(&key, &bytes);
    if (status.code() == kResized) return Status::Ok();
    VORTANELLE_RETURN_IF_ERROR(status);
    // A length of 1 leaves out keys that arrive as a sequence, so an editing key cannot pass for
    // Enter or Q.
    if (key.length == 1 && (key.code == '\r' || key.code == '\n')) return Status::Ok();
    if (key.length == 1 && UpperCaseChar(key.code) == 'Q') return Status::Error(kUserQuit, {});
  }
}

// Keys typed meanwhile wait for the next read, which asks again while the
// terminal is too small.
void BufferedTerminal::AnswerResizeAtOnce() {
  if (!SizeChanged()) return;
  const TerminalSize size = TakeSize();
  if (!LargeEnough(size)) {
    // The buffered drawing is already in the model and would only spoil the request. A further
    // change from 60x20 to 70x24 comes here again and puts the request with the new numbers, while
    // 100x30 takes the branch below.
    output_.clear();
    PutSizeRequest(size);
    request_shown_ = true;
  } else if (request_shown_) {
    request_shown_ = false;
    DrawScreenAgain();
  }
}

void BufferedTerminal::PutSizeRequest(TerminalSize size) {
  output_ += kClearScreen;
  for (const std::string& line : SizeRequestLines(size)) output_ += line + kLineEnd;
}

void BufferedTerminal::DrawScreenAgain() {
  output_ += kClearScreen;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string text = screen_.Text(row);
    // The screen was just cleared, so empty rows need no output.
    if (!text.empty()) output_ += CursorTo(1, row) + text;
  }
  // The cursor must end where the dialogue left it, because the next text is written without a
  // move.
  output_ += CursorTo(screen_.column(), screen_.row());
}

// The editor is told where the line began and how wide the terminal is,
// again after the screen was drawn anew.
Status BufferedTerminal::EditLine(std::string* line) {
  VORTANELLE_RETURN_IF_ERROR(PrepareToRead(kKeyMode));
  auto width = [this] {
    const int columns = traits_.sized ? WrapColumns() : kScreenColumns;
    // A width of 0 or less is no usable measure, so 80 columns are assumed.
    return columns > 0 ? columns : kScreenColumns;
  };
  // The line starts where the prompt ended: after "Path: " written at column 10, that is column
  // 16.
  LineEditor editor(screen_.column(), width());
  for (;;) {
    ScannedKey key;
    std::string bytes;
    Status status = NextKey(&key, &bytes);
    if (status.code() == kResized) {
      bool redrawn = false;
      VORTANELLE_RETURN_IF_ERROR(GuardSize(&redrawn));
      // The redraw brought back only the prompt, since the model gets the line once it is entered;
      // the editor adds what was typed so far.
      if (redrawn) editor.Redraw(screen_.column(), width(), &output_);
      VORTANELLE_RETURN_IF_ERROR(WriteBuffered());
      continue;
    }
    VORTANELLE_RETURN_IF_ERROR(status);
    LineEditor::Outcome outcome = editor.Take(key, bytes, &output_);
    if (outcome == LineEditor::Outcome::kInputEnded) return InputEnded();
    if (outcome == LineEditor::Outcome::kEntered) {
      output_ += kLineEnd;
      *line = editor.Finish();
      return WriteBuffered();
    }
    // The echo of this key has to be visible before the next wait.
    VORTANELLE_RETURN_IF_ERROR(WriteBuffered());
  }
}

}  // namespace vortanelle
