#include "console/key_decoder.h"

namespace vortanelle {
namespace {

constexpr char kEsc = '\x1b';
// A longer run of parameter bytes is no key that a terminal sends; it is
// cut off here so that the bytes held in hand stay bounded.
constexpr size_t kMaxSequenceLength = 32;

constexpr bool IsParameterOrIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x3F; }
constexpr bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
constexpr bool IsPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// The bytes ran out before the sequence ended.
ScannedKey Unfinished(std::string_view bytes, bool input_paused) {
  if (input_paused) return {kNoCharacterKey, bytes.size()};
  return {kNoCharacterKey, 0};
}

// A sequence that holds a byte no terminal puts there ends before it, and
// that byte is decoded as a key of its own.
ScannedKey EndedAt(size_t length) { return {kNoCharacterKey, length}; }

// ESC [ ... final byte, or the Linux console's ESC [ [ letter.
ScannedKey ScanControlSequence(std::string_view bytes, bool input_paused) {
  if (bytes.size() > 2 && bytes[2] == '[') {
    if (bytes.size() < 4) return Unfinished(bytes, input_paused);
    return IsPrintable(bytes[3]) ? EndedAt(4) : EndedAt(3);
  }
  for (size_t i = 2; i < bytes.size(); ++i) {
    unsigned char c = bytes[i];
    if (IsFinal(c)) return EndedAt(i + 1);
    if (!IsParameterOrIntermediate(c)) return EndedAt(i);
    if (i + 1 >= kMaxSequenceLength) return EndedAt(i + 1);
  }
  return Unfinished(bytes, input_paused);
}

// ESC O and one byte.
ScannedKey ScanShiftedSequence(std::string_view bytes, bool input_paused) {
  if (bytes.size() < 3) return Unfinished(bytes, input_paused);
  return IsPrintable(bytes[2]) ? EndedAt(3) : EndedAt(2);
}

// The sequences of xterm, the Linux console, VT220 and rxvt, in both the
// normal and the application cursor mode.
constexpr struct {
  std::string_view sequence;
  EditKey key;
} kEditSequences[] = {
    {"\x1b[D", EditKey::kLeft},    {"\x1bOD", EditKey::kLeft},  {"\x1b[C", EditKey::kRight},
    {"\x1bOC", EditKey::kRight},   {"\x1b[H", EditKey::kHome},  {"\x1bOH", EditKey::kHome},
    {"\x1b[1~", EditKey::kHome},   {"\x1b[7~", EditKey::kHome}, {"\x1b[F", EditKey::kEnd},
    {"\x1bOF", EditKey::kEnd},     {"\x1b[4~", EditKey::kEnd},  {"\x1b[8~", EditKey::kEnd},
    {"\x1b[3~", EditKey::kDelete},
};

}  // namespace

EditKey EditKeyOf(std::string_view sequence) {
  for (const auto& entry : kEditSequences) {
    if (entry.sequence == sequence) return entry.key;
  }
  return EditKey::kNone;
}

ScannedKey ScanKey(std::string_view bytes, bool input_paused) {
  if (bytes.empty()) return {kNoCharacterKey, 0};
  if (bytes[0] != kEsc) return {static_cast<unsigned char>(bytes[0]), 1};
  if (bytes.size() == 1) {
    return input_paused ? ScannedKey{kEscapeKey, 1} : ScannedKey{};
  }
  switch (bytes[1]) {
    case '[':
      return ScanControlSequence(bytes, input_paused);
    case 'O':
      return ScanShiftedSequence(bytes, input_paused);
    // ESC before any other byte (Alt with a key, or Escape pressed twice):
    // the Escape key, then that byte as a key of its own.
    default:
      return {kEscapeKey, 1};
  }
}

}  // namespace vortanelle
