// The layout of one input of the rebuild fuzzer: the menu choices and a
// database image, the three files of one PAF directory, cut from one byte
// string.
//
//   byte 0      choices and file names, see below
//   byte 1      level answers, see below
//   bytes 2-3   length of NAME2.DAT in bytes, little-endian
//   bytes 4-5   length of INDIV2.DAT in bytes, little-endian
//   then        NAME2.DAT, INDIV2.DAT, and MARR2.DAT: all bytes that remain
//
// A length larger than what is left takes what is left, so that every
// mutation of the header still gives a database. An input shorter than
// the header gives none.
//
// Byte 0: bits 0-1 the county choice (1 gives '1', 2 gives '2', 0 and 3
// none), bits 2-3 the state choice ('3', '4'), bits 4-5 the USA choice
// ('5', '6'), in the same way. Bit 6 gives the files lower-case names,
// bit 7 adds an ALPHA.DAT.
// Byte 1: bits 0-2 the county level answers (birth & death, christening,
// burial; set means level 3, clear level 2), bits 3-5 the state level
// answers (set means level 4, clear level 3).
#ifndef VORTANELLE_FUZZ_FUZZ_INPUT_H_
#define VORTANELLE_FUZZ_FUZZ_INPUT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "rebuild/run_options.h"

namespace vortanelle {

constexpr size_t kFuzzHeaderSize = 6;
constexpr size_t kFuzzMaxFileLength = 0xFFFF;

constexpr uint8_t kFuzzLowerCaseNames = 0x40;
constexpr uint8_t kFuzzWithAlpha = 0x80;

struct FuzzDatabase {
  uint8_t choices = 0;
  uint8_t levels = 0;
  std::string names;        // NAME2.DAT
  std::string individuals;  // INDIV2.DAT
  std::string marriages;    // MARR2.DAT
};

// Choice `family` (0 county, 1 state, 2 USA): 1 the first option of its
// pair, 2 the second, 0 neither.
inline int FuzzChoice(uint8_t choices, int family) {
  int code = (choices >> (2 * family)) & 3;
  return code == 3 ? 0 : code;
}

// Level answer `bit` (0 to 5) as the menu would have stored it.
inline PlaceLevel FuzzLevelAnswer(uint8_t levels, int bit) {
  const bool high = ((levels >> bit) & 1) != 0;
  if (bit < 3) return high ? PlaceLevel::kThree : PlaceLevel::kTwo;
  return high ? PlaceLevel::kFour : PlaceLevel::kThree;
}

// Cuts the input into its files; false when it is shorter than the header.
inline bool UnpackFuzzInput(const uint8_t* data, size_t size, FuzzDatabase* db) {
  if (size < kFuzzHeaderSize) return false;
  db->choices = data[0];
  db->levels = data[1];
  const char* rest = reinterpret_cast<const char*>(data + kFuzzHeaderSize);
  size_t left = size - kFuzzHeaderSize;
  auto take = [&](size_t wanted) {
    size_t n = std::min(wanted, left);
    std::string bytes(rest, n);
    rest += n;
    left -= n;
    return bytes;
  };
  db->names = take(data[2] | (data[3] << 8));
  db->individuals = take(data[4] | (data[5] << 8));
  db->marriages = take(left);
  return true;
}

// The input that UnpackFuzzInput cuts into `db` again; the first two
// files must be at most kFuzzMaxFileLength bytes long.
inline std::string PackFuzzInput(const FuzzDatabase& db) {
  std::string input = {static_cast<char>(db.choices), static_cast<char>(db.levels)};
  for (size_t length : {db.names.size(), db.individuals.size()}) {
    input.push_back(static_cast<char>(length & 0xFF));
    input.push_back(static_cast<char>((length >> 8) & 0xFF));
  }
  return input + db.names + db.individuals + db.marriages;
}

}  // namespace vortanelle

#endif  // VORTANELLE_FUZZ_FUZZ_INPUT_H_
