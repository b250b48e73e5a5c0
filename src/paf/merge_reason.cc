#include "paf/merge_reason.h"

#include <array>

#include "base/ascii_case.h"
#include "paf/name_field.h"

namespace vortanelle {
namespace {

// Fewest steps first.
constexpr std::array<unsigned, 8> kTried = {
    0,
    kIgnoreCase,
    kDropAfterEnd,
    kCutTo16,
    kDropAfterEnd | kIgnoreCase,
    kCutTo16 | kIgnoreCase,
    kDropAfterEnd | kCutTo16,
    kDropAfterEnd | kCutTo16 | kIgnoreCase,
};

std::string Applied(std::string_view text, unsigned steps) {
  std::string out((steps & kDropAfterEnd) ? TextBeforeNul(text) : text);
  out.resize(kNameFieldLength, '\0');
  if (steps & kCutTo16) out[kStoredNameLength] = '\0';
  return (steps & kIgnoreCase) ? UpperCased(out) : out;
}

}  // namespace

unsigned MergeSteps(std::string_view a, std::string_view b) {
  for (unsigned steps : kTried) {
    if (Applied(a, steps) == Applied(b, steps)) return steps;
  }
  return kTried.back();
}

std::string MergeReason(unsigned steps) {
  std::string out = (steps & kIgnoreCase) ? "equal but for letter case" : "equal";
  if ((steps & (kDropAfterEnd | kCutTo16)) == 0) {
    return (steps & kIgnoreCase) ? out : "the same text";
  }
  out += " once ";
  if (steps & kDropAfterEnd) out += "the bytes after the end are dropped";
  if ((steps & kDropAfterEnd) && (steps & kCutTo16)) out += " and ";
  if (steps & kCutTo16) out += "cut to 16 characters";
  return out;
}

}  // namespace vortanelle
