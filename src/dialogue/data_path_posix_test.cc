#include "dialogue/data_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vortanelle {
namespace {

// Sets $HOME for one test and puts the old value back.
class HomeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* home = std::getenv("HOME")) saved_ = home;
  }
  void TearDown() override {
    if (saved_) {
      setenv("HOME", saved_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }

 private:
  std::optional<std::string> saved_;
};

using NormalisePlatformDataPathTest = HomeFixture;

TEST_F(NormalisePlatformDataPathTest, UsesTheHomeFromTheEnvironment) {
  ASSERT_EQ(setenv("HOME", "/home/ann", 1), 0);
  EXPECT_EQ(NormalisePlatformDataPath("~/paf"), "/home/ann/paf/");
  EXPECT_EQ(NormalisePlatformDataPath("D:PAF"), "D:PAF/");
}

TEST_F(NormalisePlatformDataPathTest, LeavesTildeWhenHomeIsEmptyOrUnset) {
  ASSERT_EQ(setenv("HOME", "", 1), 0);
  EXPECT_EQ(NormalisePlatformDataPath("~/paf"), "~/paf/");
  ASSERT_EQ(unsetenv("HOME"), 0);
  EXPECT_EQ(NormalisePlatformDataPath("~/paf"), "~/paf/");
}

}  // namespace
}  // namespace vortanelle
