// A 64-bit checksum of bytes, for telling whether a file reads back as it
// was written, or a journal as it was made. A check against faults, not a
// defence against anyone. It takes eight bytes a step, so a checksum
// continued over pieces equals another only over the same pieces: both
// sides must cut the bytes alike.
#ifndef VORTANELLE_COMMIT_CHECKSUM_H_
#define VORTANELLE_COMMIT_CHECKSUM_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vortanelle {

constexpr uint64_t kChecksumStart = 14695981039346656037ull;
constexpr uint64_t kChecksumPrime = 0x100000001b3ull * 0x9E3779B97F4A7C15ull | 1;

// One step of eight bytes.
inline uint64_t ChecksumWord(uint64_t hash, const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  hash = (hash ^ word) * kChecksumPrime;
  return hash ^ (hash >> 29);
}

// Continues `hash` over the bytes; start from kChecksumStart.
inline uint64_t Checksum(std::string_view bytes, uint64_t hash = kChecksumStart) {
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) hash = ChecksumWord(hash, bytes.data() + at);
  for (; at < bytes.size(); ++at) {
    hash = (hash ^ static_cast<unsigned char>(bytes[at])) * kChecksumPrime;
  }
  return hash ^ bytes.size();
}

// The checksum of bytes that come in pieces of any size: equals
// Checksum() of all of them at once, however they were cut.
class ChecksumStream {
 public:
  void Add(std::string_view bytes) {
    size_ += bytes.size();
    size_t at = 0;
    while (at < bytes.size() && carry_.size() % 8 != 0) carry_.push_back(bytes[at++]);
    if (carry_.size() == 8) {
      hash_ = Checksum(carry_, hash_) ^ 8;  // a whole word, without the length
      carry_.clear();
    }
    size_t whole = (bytes.size() - at) / 8 * 8;
    if (whole > 0 && carry_.empty()) {
      hash_ = Checksum(bytes.substr(at, whole), hash_) ^ whole;
      at += whole;
    }
    carry_.append(bytes.substr(at));
  }
  uint64_t Value() const { return Checksum(carry_, hash_) ^ carry_.size() ^ size_; }

  // a.Add(a_bytes) and b.Add(b_bytes) taken side by side: each step
  // waits on the one before it, and the steps of the other stream fill
  // those waits, so the two cost little more than the longer alone.
  static void AddSideBySide(ChecksumStream& a, std::string_view a_bytes, ChecksumStream& b,
                            std::string_view b_bytes) {
    if (a.carry_.empty() && b.carry_.empty()) {
      const size_t whole = std::min(a_bytes.size(), b_bytes.size()) / 8 * 8;
      uint64_t a_hash = a.hash_, b_hash = b.hash_;
      for (size_t at = 0; at < whole; at += 8) {
        a_hash = ChecksumWord(a_hash, a_bytes.data() + at);
        b_hash = ChecksumWord(b_hash, b_bytes.data() + at);
      }
      a.hash_ = a_hash;
      b.hash_ = b_hash;
      a.size_ += whole;
      b.size_ += whole;
      a_bytes.remove_prefix(whole);
      b_bytes.remove_prefix(whole);
    }
    a.Add(a_bytes);
    b.Add(b_bytes);
  }

 private:
  uint64_t hash_ = kChecksumStart;
  uint64_t size_ = 0;
  std::string carry_;
};

}  // namespace vortanelle

#endif  // VORTANELLE_COMMIT_CHECKSUM_H_
