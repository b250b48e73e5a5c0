// The generator's random numbers: our own splitmix64, never the library's
// distributions, whose results differ between library versions, so that
// the same options always give the same bytes.
#ifndef VORTANELLE_TOOLS_PAF_GEN_RANDOM_H_
#define VORTANELLE_TOOLS_PAF_GEN_RANDOM_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vortanelle::paf_gen {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A number from 0 to n - 1; n must be above 0.
  uint64_t Below(uint64_t n) { return Next() % n; }
  int Between(int low, int high) {
    return low + static_cast<int>(Below(static_cast<uint64_t>(high - low + 1)));
  }
  bool Percent(int percent) { return Below(100) < static_cast<uint64_t>(percent); }

  template <typename T>
  void Shuffle(std::vector<T>& items) {
    for (size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[Below(i)]);
  }

 private:
  uint64_t state_;
};

}  // namespace vortanelle::paf_gen

#endif  // VORTANELLE_TOOLS_PAF_GEN_RANDOM_H_
