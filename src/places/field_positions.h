// Position access on a NameField for the place editors.
//
// Positions count from 1. The editors test and store a few positions ahead
// of a match, which may lie past the 17th: such a test reads NUL and such a
// store does nothing. Searches look at all 17 positions, NUL included, so
// a pattern may be found in characters left after the first NUL.
#ifndef VORTANELLE_PLACES_FIELD_POSITIONS_H_
#define VORTANELLE_PLACES_FIELD_POSITIONS_H_

#include <array>
#include <string_view>

#include "paf/name_field.h"

namespace vortanelle {

// The field's 17 positions, or fewer when the text is shorter.
inline std::string_view FieldPositions(std::string_view field) {
  return field.substr(0, kNameFieldLength);
}

inline bool IsFieldPosition(std::string_view field, int p) {
  return p >= 1 && p <= static_cast<int>(FieldPositions(field).size());
}

inline char CharAt(std::string_view field, int p) {
  return IsFieldPosition(field, p) ? field[p - 1] : '\0';
}

inline void StoreAt(NameField& field, int p, char c) {
  if (IsFieldPosition(field, p)) field[p - 1] = c;
}

// Stores the characters at p, p+1, and onward.
inline void StoreText(NameField& field, int p, std::string_view chars) {
  for (char c : chars) StoreAt(field, p++, c);
}

// Stores NUL at positions first through last.
inline void ClearPositions(NameField& field, int first,
                           int last = static_cast<int>(kNameFieldLength)) {
  for (int p = first; p <= last; ++p) StoreAt(field, p, '\0');
}

// The field's positions with a to z upper-cased, held in place rather
// than in a heap string, since the editors make one for every call.
class UpperCaseCopy {
 public:
  explicit UpperCaseCopy(std::string_view field) {
    const std::string_view positions = FieldPositions(field);
    size_ = positions.size();
    for (size_t i = 0; i < size_; ++i) chars_[i] = UpperCaseChar(positions[i]);
  }
  std::string_view view() const { return {chars_.data(), size_}; }

 private:
  std::array<char, kNameFieldLength> chars_{};
  size_t size_ = 0;
};

// The position where pattern first occurs, or 0.
inline int FindPattern(std::string_view field, std::string_view pattern) {
  const size_t at = FieldPositions(field).find(pattern);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// The position of the first NUL, or 0 when all 17 positions are filled.
inline int FindFirstNul(std::string_view field) {
  return FindPattern(field, std::string_view("\0", 1));
}

}  // namespace vortanelle

#endif  // VORTANELLE_PLACES_FIELD_POSITIONS_H_
