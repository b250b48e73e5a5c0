// Small PAF databases built byte by byte, for tests whose expected output
// is worked out by hand.
#ifndef VORTANELLE_TESTS_SUPPORT_PAF_FIXTURE_H_
#define VORTANELLE_TESTS_SUPPORT_PAF_FIXTURE_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vortanelle {

// (slot number, value) pairs; slots not named hold 0.
using Slots = std::vector<std::pair<int, int>>;

// An individual or marriage record: the bytes outside the slots follow a
// pattern of their own (so a changed byte shows), the flag byte is `flag`.
std::string Individual(const Slots& slots, char flag = ' ');
std::string Marriage(const Slots& slots, char flag = ' ');
// Record 0 of INDIV2.DAT (92 bytes) or MARR2.DAT (28 bytes).
std::string IndividualHeader();
std::string MarriageHeader();

// An old NAME2.DAT: a header, the root "NAME" as record 1, then the texts
// from record 2 on, blank-padded to 17 positions as PAF stores them.
std::string OldNameFile(const std::vector<std::string>& texts);
// One node as the new name file holds it: the text NUL-padded.
std::string Node(int left, std::string_view text, int right);

// Joins records.
std::string Records(const std::vector<std::string>& records);

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_PAF_FIXTURE_H_
