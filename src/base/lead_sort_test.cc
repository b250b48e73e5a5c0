#include "base/lead_sort.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vortanelle {
namespace {

// Keys padded to 17 bytes, many alike in their first six, some in every
// byte but the last ones, some shorter than six; in several sizes, across
// the one-byte passes and the runs that share a lead.
TEST(LeadSortTest, GivesTheOrderOfAComparisonSort) {
  std::mt19937 random(3);
  for (size_t size : {size_t{0}, size_t{1}, size_t{2}, size_t{300}, size_t{65536}}) {
    SCOPED_TRACE(size);
    std::vector<std::string> keys;
    for (size_t i = 0; i < size; ++i) {
      std::string key = random() % 3 == 0 ? "SMITHS" : "";
      const int length = static_cast<int>(random() % 12);
      for (int j = 0; j < length; ++j) key += "AZam \x01\xE9\xFF"[random() % 8];
      key.resize(17, '\0');
      keys.push_back(key);
    }
    std::vector<uint64_t> leads;
    for (const std::string& key : keys) leads.push_back(LeadOf(key));
    auto less = [&keys](int32_t a, int32_t b) {
      return keys[a] != keys[b] ? keys[a] < keys[b] : a < b;
    };
    std::vector<int32_t> expected(size);
    for (size_t i = 0; i < size; ++i) expected[i] = static_cast<int32_t>(i);
    std::sort(expected.begin(), expected.end(), less);
    EXPECT_EQ(OrderByLead(leads, less), expected);
  }
}

}  // namespace
}  // namespace vortanelle
