/*
 * Converts between plain text and its NUL-padded form; a field without a NUL comes back whole,
 * since find then gives npos.
 */
#include "paf/name_field.h"

namespace vortanelle {

NameField MakeNameField(std::string_view text) {
  NameField field(text);
  PadNameField(field);
  return field;
}

void PadNameField(NameField& text) {
  if (text.size() < kNameFieldLength) text.resize(kNameFieldLength, '\0');
}

std::string_view TextBeforeNul(std::string_view field) { return field.substr(0, field.find('\0')); }

}  // namespace vortanelle
