// Splits the bytes that a terminal sends for typed keys into key codes.
//
// Function and cursor keys arrive as escape sequences: ESC [ parameters
// and a final byte (F5 is ESC [ 1 5 ~, Up is ESC [ A), ESC [ [ and a letter
// on the Linux console (F1 to F5), or ESC O and one byte (F1 is ESC O P).
// Such a key gives the single code 0, so that none of its bytes is taken
// for a typed character. A lone ESC is the Escape key, code 27.
//
// The decoder is pure: it sees only the bytes given and whether the input
// has paused after them, and never touches a file descriptor.
#ifndef VORTANELLE_CONSOLE_KEY_DECODER_H_
#define VORTANELLE_CONSOLE_KEY_DECODER_H_

#include <cstddef>
#include <string_view>

namespace vortanelle {

constexpr int kEscapeKey = 27;
// The code of a key without a character (function and cursor keys).
constexpr int kNoCharacterKey = 0;

struct ScannedKey {
  int code = kNoCharacterKey;
  // Bytes the key took from the front of the input; 0 when they may be
  // the start of a longer sequence and more bytes are to be awaited.
  size_t length = 0;
};

// The keys that edit a line, told apart by their sequences.
enum class EditKey { kNone, kLeft, kRight, kHome, kEnd, kDelete };

// The editing key that a whole sequence (as ScanKey cut it) stands for;
// kNone for every other sequence.
EditKey EditKeyOf(std::string_view sequence);

// Decodes the first key of `bytes`. `input_paused` tells that no further
// byte came within the wait for the rest of a sequence: a lone ESC is
// then the Escape key, and a sequence cut short counts as one key without
// a character. With `input_paused` the length is never 0 unless `bytes`
// is empty.
ScannedKey ScanKey(std::string_view bytes, bool input_paused);

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_KEY_DECODER_H_
