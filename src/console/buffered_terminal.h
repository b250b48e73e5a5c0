// What the terminal consoles of every platform share: the screen output is
// kept in memory and written at once on Flush, and the bytes read are kept
// until a key or a line takes them, so that keys typed ahead of a prompt
// stay queued. What the dialogue drew is kept too, so that it can be drawn
// again after the request for a larger terminal.
//
// On a terminal whose size is known (input and output both a terminal),
// every wait for input first makes sure that it has 80 columns and the
// rows the screens use (screen_rules.h): below that it shows the request for a larger one until
// Enter finds it large enough (then draws the screen again) or Q quits. A change of size during a
// wait is answered the same way. One while no input is awaited (during a pass) is answered at the
// next Flush, without a wait: the request stands in for the screen, which is drawn again, as it now
// is, once the terminal is large enough. On a terminal that takes
// sequences a line is edited here, key by key (line_editor.h).
//
// Each platform adds how the bytes reach the terminal, its input modes,
// how it waits for and reads keys and lines, and how it measures the
// terminal.
#ifndef VORTANELLE_CONSOLE_BUFFERED_TERMINAL_H_
#define VORTANELLE_CONSOLE_BUFFERED_TERMINAL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/screen_model.h"
#include "console/screen_rules.h"

namespace vortanelle {

// A failure of the terminal, with the errno of it.
Status TerminalError(int error);
// The end of standard input while a key or a line was awaited.
Status InputEnded();
// The stop by the signal that came, if one did.
Status StopStatus();
// Milliseconds of a steady clock.
int64_t SteadyMillis();

// The input modes of a terminal: as it was found, single keys without
// echo, lines with the terminal's own echo and editing.
enum InputMode : int { kOriginalMode, kKeyMode, kLineMode };

// A private code: the terminal's size changed during a wait for input.
constexpr int kResized = -100;
Status ResizedStatus();

// What the platform found of its terminal.
struct TerminalTraits {
  // No sequence is written and a line ends in `line_end`; the
  // PlainConsole around it lays out the screens.
  bool plain = false;
  // The size is known and a person at the keyboard can answer a request.
  bool sized = false;
  // Lines are edited here: the input is a terminal that is not plain.
  bool edits_lines = false;
  std::string_view line_end;
};

class BufferedTerminal : public Console {
 public:
  explicit BufferedTerminal(const TerminalTraits& traits) : traits_(traits) {}

  Status Clear() override;
  Status MoveTo(int column, int row) override;
  Status Write(std::string_view text) override;
  Status EndLine() override;
  // A change of size during the wait is answered, then the wait goes on.
  Status ReadKey(int* key) override;
  Status ReadLine(std::string* line) override;
  // Writes what was put since the last flush, after answering a change of
  // size. What could not be written is dropped, and the failure names the
  // terminal.
  Status Flush() override;

 protected:
  Status Put(std::string_view text) {
    output_ += text;
    return Status::Ok();
  }

  // Writes `bytes` to the terminal itself: 0 or the errno of the failure.
  virtual int WriteOut(std::string_view bytes) = 0;
  // Waits for input and adds what came to `input_`.
  virtual Status ReadMore() = 0;
  virtual Status EnterMode(InputMode mode) = 0;
  // Waits for the next key and gives it with the bytes that stand for it
  // (an editing key as the sequence that EditKeyOf knows); ResizedStatus()
  // when the size changed first, the keys staying queued.
  virtual Status NextKey(ScannedKey* key, std::string* bytes) = 0;
  // The size of the terminal's window now; a change after this call is
  // what NextKey and SizeChanged tell of. Asked only when `sized`.
  virtual TerminalSize TakeSize() = 0;
  virtual bool SizeChanged() = 0;
  // The columns after which the terminal wraps a line.
  virtual int WrapColumns() = 0;
  // A line in the terminal's own line mode, or from input that is no
  // terminal, byte for byte.
  virtual Status ReadTypedLine(std::string* line) = 0;

  // Sets the mode before the prompt is shown, so that whatever is typed on
  // seeing it is read in that mode, makes sure of the size, and shows
  // what was written.
  Status PrepareToRead(InputMode mode);

  // The bytes up to '\n' (see LineGatherer), from those in hand and then
  // from ReadMore. The bytes in hand were never echoed, so they are echoed
  // here; what is read after them is echoed too when `echo_all`.
  Status GatherLine(bool echo_all, std::string* line);

  const TerminalTraits& traits() const { return traits_; }

  std::string output_;  // written, not yet flushed
  std::string input_;   // read, not yet taken

 private:
  // Writes what was put since the last write; the flush within a read.
  Status WriteBuffered();
  // Below the least size, asks for a larger terminal until it is one
  // (then draws the screen again: *redrawn) or the user quits.
  Status GuardSize(bool* redrawn);
  Status AwaitLargerTerminal(TerminalSize size);
  // Shows the request, or takes it away, as the size now asks.
  void AnswerResizeAtOnce();
  void PutSizeRequest(TerminalSize size);
  void DrawScreenAgain();
  Status EditLine(std::string* line);

  TerminalTraits traits_;
  ScreenModel screen_;          // what the dialogue drew, to draw it again
  bool request_shown_ = false;  // the request stands in for the screen
};

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_BUFFERED_TERMINAL_H_
