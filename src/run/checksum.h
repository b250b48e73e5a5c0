// A 64-bit FNV-1a hash of bytes, for telling whether a file reads back as
// it was written. Not a defence against anyone; a check against faults.
#ifndef VORTANELLE_RUN_CHECKSUM_H_
#define VORTANELLE_RUN_CHECKSUM_H_

#include <cstdint>
#include <string_view>

namespace vortanelle {

constexpr uint64_t kChecksumStart = 14695981039346656037ull;

// Continues `hash` over the bytes; start from kChecksumStart.
constexpr uint64_t Checksum(std::string_view bytes, uint64_t hash = kChecksumStart) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_CHECKSUM_H_
