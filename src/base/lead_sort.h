// Putting many short keys in order without a comparison for each step: a
// sort that compares keys spends most of its time on branches it cannot
// foresee. Here the first six bytes of every key, as one number, go
// through six stable passes of one byte each, and only the items that
// share all six are compared.
#ifndef VORTANELLE_BASE_LEAD_SORT_H_
#define VORTANELLE_BASE_LEAD_SORT_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vortanelle {

// The first six bytes of a key as a number that orders as they do.
template <class Bytes>
uint64_t LeadOf(const Bytes& bytes) {
  uint64_t lead = 0;
  for (size_t i = 0; i < 6; ++i) lead = lead << 8 | static_cast<uint8_t>(bytes[i]);
  return lead;
}

// The indexes of at most 65536 items in the order of their keys, given
// the lead of each key (LeadOf) and `less`, which orders two items by
// the whole key; items that share a lead are put in order by it.
// The leads' room is used for the passes.
template <class Less>
std::vector<int32_t> OrderByLead(std::vector<uint64_t> leads, Less less) {
  const size_t n = leads.size();
  std::vector<uint64_t> words = std::move(leads), spare(n);
  for (size_t i = 0; i < n; ++i) words[i] = words[i] << 16 | i;
  for (int shift = 16; shift < 64; shift += 8) {
    std::array<size_t, 257> at{};
    for (uint64_t word : words) ++at[((word >> shift) & 0xFF) + 1];
    if (std::find(at.begin(), at.end(), n) != at.end()) continue;  // one byte value for all
    for (size_t i = 1; i < at.size(); ++i) at[i] += at[i - 1];
    for (uint64_t word : words) spare[at[(word >> shift) & 0xFF]++] = word;
    words.swap(spare);
  }
  std::vector<int32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<int32_t>(words[i] & 0xFFFF);
  for (size_t begin = 0; begin < n;) {
    size_t end = begin + 1;
    while (end < n && words[end] >> 16 == words[begin] >> 16) ++end;
    if (end - begin > 1) {
      std::sort(order.begin() + static_cast<std::ptrdiff_t>(begin),
                order.begin() + static_cast<std::ptrdiff_t>(end), less);
    }
    begin = end;
  }
  return order;
}

}  // namespace vortanelle

#endif  // VORTANELLE_BASE_LEAD_SORT_H_
