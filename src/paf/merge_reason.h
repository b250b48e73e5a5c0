// Why a rebuild makes two old names one node of the new name file.
//
// A rebuild reads a text, keeps the characters before its first NUL, at
// most 16 of them, and finds the node whose upper-cased text is the same.
// Two names that end up in one node may be the same text already, or
// become one only by one or more of those steps; the user is told which,
// as "equal but for letter case" would be wrong for the others.
#ifndef VORTANELLE_PAF_MERGE_REASON_H_
#define VORTANELLE_PAF_MERGE_REASON_H_

#include <string>
#include <string_view>

namespace vortanelle {

// The steps, as bits.
enum MergeStep : unsigned {
  kDropAfterEnd = 1,  // the bytes after the first NUL
  kCutTo16 = 2,       // the 17th character
  kIgnoreCase = 4,    // a to z against A to Z
};

// The fewest steps that make the two texts (as a rebuild reads them, any
// length up to 17) the same; all three when even they do not.
unsigned MergeSteps(std::string_view a, std::string_view b);

// The steps in words, such as "equal but for letter case" or, for none,
// "the same text".
std::string MergeReason(unsigned steps);

}  // namespace vortanelle

#endif  // VORTANELLE_PAF_MERGE_REASON_H_
