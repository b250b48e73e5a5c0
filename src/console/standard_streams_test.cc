#include "console/standard_streams.h"

#include <gtest/gtest.h>

namespace vortanelle {
namespace {

// What a text-mode stream then writes is the text itself: Windows adds a
// "\r" before each "\n", so only a "\r" that stands there already goes;
// one elsewhere stays.
TEST(StandardStreamsTest, TextForATextStreamComesOutAsItsOwnBytes) {
  const std::string text = "When: 2026\r\nPlaces\r\n\rkept\n";
#ifdef _WIN32
  EXPECT_EQ(ForTextStream(text), "When: 2026\nPlaces\n\rkept\n");
#else
  EXPECT_EQ(ForTextStream(text), text);
#endif
}

}  // namespace
}  // namespace vortanelle
