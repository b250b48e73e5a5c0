// Upper-casing as the name files and the dialogue know it: the letters a
// to z become A to Z and every other byte is unchanged, whatever the
// locale. Names, keys and file names are all compared this way.
#ifndef VORTANELLE_BASE_ASCII_CASE_H_
#define VORTANELLE_BASE_ASCII_CASE_H_

#include <concepts>
#include <string>
#include <string_view>

namespace vortanelle {

// A character of a text, or a key code, upper-cased; a code outside the
// letters (a byte above 127, a key code above 255) is unchanged.
template <std::integral T>
constexpr T UpperCaseChar(T c) {
  return (c >= 'a' && c <= 'z') ? static_cast<T>(c - 'a' + 'A') : c;
}

std::string UpperCased(std::string_view text);

bool SameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace vortanelle

#endif  // VORTANELLE_BASE_ASCII_CASE_H_
