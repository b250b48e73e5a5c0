/*
 * Upper-cases and compares whole texts one byte at a time through UpperCaseChar, so lengths stay
 * the same and NUL bytes count like others.
 */
#include "base/ascii_case.h"

namespace vortanelle {

std::string UpperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperCaseChar(c);
  return upper;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperCaseChar(a[i]) != UpperCaseChar(b[i])) return false;
  }
  return true;
}

}  // namespace vortanelle
