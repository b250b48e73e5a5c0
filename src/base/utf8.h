// What the screen code needs to know of UTF-8: which bytes continue a
// character, so that a character counts as one column.
#ifndef VORTANELLE_BASE_UTF8_H_
#define VORTANELLE_BASE_UTF8_H_

#include <cstddef>
#include <string_view>

namespace vortanelle {

constexpr bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The columns the text takes: one per character.
constexpr size_t Utf8Columns(std::string_view text) {
  size_t columns = 0;
  for (char c : text) columns += IsUtf8Continuation(c) ? 0 : 1;
  return columns;
}

}  // namespace vortanelle

#endif  // VORTANELLE_BASE_UTF8_H_
