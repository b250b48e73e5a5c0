#include "dialogue/data_path.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace vortanelle {
namespace {

struct PathCase {
  std::string_view typed;
  std::string_view expected;
};

template <typename Normalise>
void ExpectEach(std::span<const PathCase> cases, Normalise normalise) {
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(normalise(std::string(c.typed)), c.expected);
  }
}

TEST(NormaliseDataPathTest, GivesTheUsualForms) {
  constexpr PathCase kCases[] = {
      {"D", "D:"},
      {"D:", "D:"},
      {"D:\\", "D:\\"},
      {"D:\\PAF", "D:\\PAF\\"},
      {"D:PAF", "D:\\PAF\\"},
      {"D:\\PAF\\", "D:\\PAF\\"},
      {"E:\\GEN\\DATA", "E:\\GEN\\DATA\\"},
  };
  ExpectEach(kCases, NormaliseDataPath);
}

TEST(NormaliseDataPathTest, TakesOtherTextByTheSameThreeRules) {
  constexpr PathCase kCases[] = {
      // Two characters are never changed, whatever they are.
      {"PA", "PA"},
      {"\\\\", "\\\\"},
      {"  ", "  "},
      {"D\\", "D\\"},
      // One character of any kind becomes a drive.
      {" ", " :"},
      {"\\", "\\:"},
      // Without a drive, a backslash still goes after the first two.
      {"PAF", "PA\\F\\"},
      {"\\PAF", "\\P\\AF\\"},
      {"   ", "  \\ \\"},
      // A third character that is a backslash keeps its place.
      {"ab\\", "ab\\"},
      {"ab\\cd", "ab\\cd\\"},
      // A drive and a bare name are both rooted and closed.
      {"D:x", "D:\\x\\"},
      // Forward slashes are ordinary characters to these rules.
      {"D:/PAF", "D:\\/PAF\\"},
      {"", ""},
  };
  ExpectEach(kCases, NormaliseDataPath);
}

TEST(NormaliseWindowsDataPathTest, KeepsTheDriveFormAndTakesTheOthersAsWindowsDoes) {
  constexpr PathCase kCases[] = {
      // A drive letter and a colon: the DOS rules.
      {"D", "D:"},
      {"d", "d:"},
      {"D:", "D:"},
      {"D:\\PAF", "D:\\PAF\\"},
      {"D:PAF", "D:\\PAF\\"},
      {"E:\\GEN\\DATA\\", "E:\\GEN\\DATA\\"},
      // Forward slashes are separators, also with a drive.
      {"C:/Users/me/PAF", "C:\\Users\\me\\PAF\\"},
      {"C:/Users/me/PAF/", "C:\\Users\\me\\PAF\\"},
      {"D:PAF/DATA", "D:\\PAF\\DATA\\"},
      // Relative to the current directory.
      {"PAF", "PAF\\"},
      {"PA", "PA\\"},
      {"family\\PAF", "family\\PAF\\"},
      {"..\\PAF", "..\\PAF\\"},
      {".", ".\\"},
      {"~", "~\\"},
      // Rooted on the current drive.
      {"\\PAF", "\\PAF\\"},
      {"\\", "\\"},
      {"/PAF", "\\PAF\\"},
      // UNC paths, with either slash.
      {"\\\\nas\\family\\PAF", "\\\\nas\\family\\PAF\\"},
      {"//nas/family/PAF", "\\\\nas\\family\\PAF\\"},
      {"\\\\nas\\family\\", "\\\\nas\\family\\"},
      // A literal path keeps its slashes, as Windows does.
      {"\\\\?\\C:\\PAF/x", "\\\\?\\C:\\PAF/x\\"},
      {"", ""},
  };
  ExpectEach(kCases, NormaliseWindowsDataPath);
}

TEST(NormalisePosixDataPathTest, ExpandsHomeAndEndsWithSlash) {
  constexpr std::string_view kHome = "/home/ann";
  constexpr PathCase kCases[] = {
      {"~", "/home/ann/"},
      {"~/", "/home/ann/"},
      {"~/paf", "/home/ann/paf/"},
      {"~/paf/", "/home/ann/paf/"},
      {"/data/paf", "/data/paf/"},
      {"/data/paf/", "/data/paf/"},
      {"/", "/"},
      {"paf", "paf/"},
      // Only a leading "~" alone or before "/" stands for the home.
      {"~bob", "~bob/"},
      {"~bob/paf", "~bob/paf/"},
      {"/data/~/paf", "/data/~/paf/"},
      // Nothing is trimmed, and backslashes are ordinary characters.
      {" /data ", " /data /"},
      {"  ", "  /"},
      {"D:\\PAF", "D:\\PAF/"},
      {"", ""},
  };
  ExpectEach(kCases,
             [&](std::string typed) { return NormalisePosixDataPath(std::move(typed), kHome); });
}

TEST(NormalisePosixDataPathTest, JoinsAHomeThatEndsInASlash) {
  constexpr PathCase kCases[] = {
      {"~", "/home/ann/"},
      {"~/paf", "/home/ann/paf/"},
  };
  ExpectEach(kCases, [](std::string typed) {
    return NormalisePosixDataPath(std::move(typed), "/home/ann/");
  });
  EXPECT_EQ(NormalisePosixDataPath("~/paf", "/"), "/paf/");
  EXPECT_EQ(NormalisePosixDataPath("~", "/"), "/");
}

TEST(NormalisePosixDataPathTest, LeavesTildeWithoutAHome) {
  EXPECT_EQ(NormalisePosixDataPath("~", ""), "~/");
  EXPECT_EQ(NormalisePosixDataPath("~/paf", ""), "~/paf/");
}

}  // namespace
}  // namespace vortanelle
