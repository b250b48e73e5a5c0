#include "dialogue/data_path.h"

#include <gtest/gtest.h>

namespace vortanelle {
namespace {

TEST(NormalisePlatformDataPathTest, UsesTheWindowsForm) {
  EXPECT_EQ(NormalisePlatformDataPath("D:PAF"), "D:\\PAF\\");
  EXPECT_EQ(NormalisePlatformDataPath("PAF"), "PAF\\");
  EXPECT_EQ(NormalisePlatformDataPath("\\\\nas\\family"), "\\\\nas\\family\\");
  EXPECT_EQ(NormalisePlatformDataPath("C:/Users/me/PAF"), "C:\\Users\\me\\PAF\\");
}

}  // namespace
}  // namespace vortanelle
