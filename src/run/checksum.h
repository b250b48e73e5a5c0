// A 64-bit checksum of bytes, for telling whether a file reads back as it
// was written, or a journal as it was made. A check against faults, not a
// defence against anyone. It takes eight bytes a step, so a checksum
// continued over pieces equals another only over the same pieces: both
// sides must cut the bytes alike.
#ifndef VORTANELLE_RUN_CHECKSUM_H_
#define VORTANELLE_RUN_CHECKSUM_H_

#include <cstdint>
#include <cstring>
#include <string_view>

namespace vortanelle {

constexpr uint64_t kChecksumStart = 14695981039346656037ull;

// Continues `hash` over the bytes; start from kChecksumStart.
inline uint64_t Checksum(std::string_view bytes, uint64_t hash = kChecksumStart) {
  constexpr uint64_t kPrime = 0x100000001b3ull * 0x9E3779B97F4A7C15ull | 1;
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    hash = (hash ^ word) * kPrime;
    hash ^= hash >> 29;
  }
  for (; at < bytes.size(); ++at) {
    hash = (hash ^ static_cast<unsigned char>(bytes[at])) * kPrime;
  }
  return hash ^ bytes.size();
}

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_CHECKSUM_H_
