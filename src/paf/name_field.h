// The text of one name or one level of a place.
//
// A NameField has 17 character positions, counted from 1 in the rules of
// the place editors; the text ends at its first NUL and the positions after
// it are normally NUL. The one longer form is a full state name of 20 or 21
// characters that the postal-code editor can give; it goes whole to the
// name tree, which keeps its first 16 characters.
#ifndef VORTANELLE_PAF_NAME_FIELD_H_
#define VORTANELLE_PAF_NAME_FIELD_H_

#include <string>
#include <string_view>

// Names are upper-cased by the one rule of the whole program.
#include "base/ascii_case.h"

namespace vortanelle {

using NameField = std::string;

constexpr size_t kNameFieldLength = 17;
// A name file keeps at most this many characters of a name.
constexpr size_t kStoredNameLength = 16;

// The text padded with NUL to 17 positions; a longer text is kept whole.
NameField MakeNameField(std::string_view text);

// Appends NUL until the text has 17 characters; a text of 17 or more
// characters is left unchanged.
void PadNameField(NameField& text);

// The characters before the first NUL.
std::string_view TextBeforeNul(std::string_view field);

}  // namespace vortanelle

#endif  // VORTANELLE_PAF_NAME_FIELD_H_
