#include "paf/merge_reason.h"

#include <algorithm>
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

// The 17 positions a text compares by once the steps are taken.
std::array<char, kNameFieldLength> Applied(std::string_view text, unsigned steps) {
  std::array<char, kNameFieldLength> out{};
  const std::string_view kept =
      ((steps & kDropAfterEnd) ? TextBeforeNul(text) : text).substr(0, out.size());
  std::copy(kept.begin(), kept.end(), out.begin());
  if (steps & kCutTo16) out[kStoredNameLength] = '\0';
  if (steps & kIgnoreCase) {
    for (char& c : out) c = UpperCaseChar(c);
  }
  return out;
}

// The steps in words, by their bits.
constexpr std::array<const char*, 8> kReasons = {
    "the same text",
    "equal once the bytes after the end are dropped",
    "equal once cut to 16 characters",
    "equal once the bytes after the end are dropped and cut to 16 characters",
    "equal but for letter case",
    "equal but for letter case once the bytes after the end are dropped",
    "equal but for letter case once cut to 16 characters",
    "equal but for letter case once the bytes after the end are dropped and cut to 16 characters",
};
static_assert(kDropAfterEnd == 1 && kCutTo16 == 2 && kIgnoreCase == 4);

}  // namespace

unsigned MergeSteps(std::string_view a, std::string_view b) {
  for (unsigned steps : kTried) {
    if (Applied(a, steps) == Applied(b, steps)) return steps;
  }
  return kTried.back();
}

std::string MergeReason(unsigned steps) { return kReasons[steps & 7u]; }

}  // namespace vortanelle
