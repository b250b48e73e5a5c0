// Keys and lines taken from bytes already read from standard input, the
// same on every platform.
//
// Input that is no terminal gives a key per byte, and a line is the bytes
// up to '\n'. A terminal's lines arrive the same way once the terminal
// has collected them, so the consoles of every platform gather lines here.
#ifndef VORTANELLE_CONSOLE_PIPED_INPUT_H_
#define VORTANELLE_CONSOLE_PIPED_INPUT_H_

#include <string>
#include <string_view>

#include "console/key_decoder.h"

namespace vortanelle {

// The first key of input that is no terminal: its first byte, undecoded.
// Gives length 0 when `bytes` is empty.
ScannedKey ScanPipedKey(std::string_view bytes);

// Gathers one line from blocks of input as they arrive: keeps at most 255
// characters, skips the rest of the line and its '\n', and drops a '\r'
// that ends the line (CR LF from a Windows file or console).
class LineGatherer {
 public:
  // Takes the line's bytes from the front of `input`: up to and including
  // its '\n' when that is there, else all of them. Appends to `echo`, when
  // given, the bytes that the line keeps. Returns true when the line ended.
  bool Take(std::string& input, std::string* echo);

  // The line gathered so far; the gatherer is empty again afterwards.
  std::string Finish();

 private:
  // At most one character past the limit, so that a '\r' just past it is
  // told apart from one that ends the line.
  std::string typed_;
};

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_PIPED_INPUT_H_
