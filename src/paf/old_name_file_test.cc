#include "paf/old_name_file.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace vortanelle {
namespace {

using namespace std::string_literals;

// The link bytes 5 and 7 are not zero, so a read that starts or ends at the wrong offset shows in
// the text.
std::string Node(const std::string& text17) { return "\x05\x00"s + text17 + "\x07\x00"s; }

TEST(OldNameFileTest, TrailingBlanksBecomeNul) {
  struct Case {
    std::string stored, expected;
  };
  const std::vector<Case> cases = {
      {"Ames" + std::string(13, ' '), "Ames" + std::string(13, '\0')},
      {std::string(17, ' '), std::string(17, '\0')},
      {"A B" + std::string(14, ' '), "A B" + std::string(14, '\0')},
      // Control characters are passed over but kept; NUL stays NUL.
      {"Kent \x01 \0  "s + std::string(7, ' '), "Kent\0\x01\0\0\0\0"s + std::string(7, '\0')},
      {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ"},
      // A byte above 0x7F is above 0x20 and ends the scan.
      {"Ren\xE9" + std::string(13, ' '), "Ren\xE9" + std::string(13, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The 21 blanks stand in place of header record 0, which makes the node record 1.
    OldNameFile file(std::string(21, ' ') + Node(c.stored), "NAME2.DAT", 2);
    NameField text;
    ASSERT_TRUE(file.ReadName(1, &text).ok());
    EXPECT_EQ(text, c.expected);
    // The fixed-array read gives the same 17 positions.
    std::array<char, kNameFieldLength> chars;
    // Filling with x first shows up any position the read fails to write.
    chars.fill('x');
    ASSERT_TRUE(file.ReadName(1, &chars).ok());
    EXPECT_EQ(std::string(chars.data(), chars.size()), c.expected);
  }
}

TEST(OldNameFileTest, RecordZeroOrLessIsEmptyWithoutARead) {
  OldNameFile file("", "NAME2.DAT", 0);
  NameField text = "old";
  EXPECT_TRUE(file.ReadName(0, &text).ok());
  EXPECT_EQ(text, "");
  EXPECT_TRUE(file.ReadName(-3, &text).ok());
}

TEST(OldNameFileTest, RecordPastTheEndIsAShortRead) {
  // Two whole records and a partial third.
  OldNameFile file(std::string(21 * 2 + 10, 'x'), "NAME2.DAT", 2);
  NameField text;
  // Record 2 needs 3 * 21 = 63 bytes and the file has 52, so it fails although 10 of its bytes are
  // there; record 1 needs only 42.
  Status s = file.ReadName(2, &text);
  EXPECT_EQ(s.code(), kShortRead);
  EXPECT_EQ(s.file(), "NAME2.DAT");
  EXPECT_EQ(s.record(), 2);
  EXPECT_EQ(file.ReadName(65535, &text).code(), kShortRead);
  EXPECT_TRUE(file.ReadName(1, &text).ok());
  std::array<char, kNameFieldLength> chars;
  s = file.ReadName(2, &chars);
  EXPECT_EQ(s.code(), kShortRead);
  EXPECT_EQ(s.record(), 2);
  ASSERT_TRUE(file.ReadName(0, &chars).ok());
  EXPECT_EQ(std::string(chars.data(), chars.size()), std::string(17, '\0'));
}

// An old name file of the texts from record 1 on.
OldNameFile FileOf(const std::vector<std::string>& texts) {
  std::string bytes(21, ' ');
  for (const std::string& text : texts) bytes += Node(text + std::string(17 - text.size(), ' '));
  return OldNameFile(bytes, "NAME2.DAT", static_cast<int64_t>(texts.size()) + 1);
}

TEST(FindNameTwinsTest, MarksTheRecordsTheTreeTakesForOneName) {
  struct Case {
    std::string what;
    std::vector<std::string> texts;  // from record 1 on
    std::vector<uint8_t> twins;      // from record 0 on
  };
  const std::vector<Case> cases = {
      {"case of a to z", {"NAME", "Smith", "Jones", "SMITH", "name"}, {0, 1, 1, 0, 1, 1}},
      {"the same text", {"Ames", "Ames"}, {0, 1, 1}},
      {"three of one name", {"a", "b", "A", "a"}, {0, 1, 0, 1, 1}},
      {"trailing blanks", {"Kent", "kent"}, {0, 1, 1}},
      {"only the first 16 count", {"ABCDEFGHIJKLMNOPQ", "abcdefghijklmnopR"}, {0, 1, 1}},
      {"the 16th counts", {"ABCDEFGHIJKLMNOQ", "ABCDEFGHIJKLMNOP"}, {0, 0, 0}},
      {"accented letters keep their case", {"R\x82", "R\x90"}, {0, 0, 0}},
      {"no twins", {"Cook", "Ill", "Smith"}, {0, 0, 0, 0}},
      // An old root of another text still goes into the new root "NAME".
      {"the root under another text", {"Smith", "Jones", "name", "SMITH"}, {0, 1, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FindNameTwins(FileOf(c.texts)), c.twins);
  }
}

// Thousands of names crowd the table, so that probes pass over entries of
// other names: none of them is a twin but the one pair.
TEST(FindNameTwinsTest, ManyNamesHaveNoTwinButThePair) {
  std::vector<std::string> texts;
  for (int i = 0; i < 30000; ++i) texts.push_back("N" + std::to_string(i));
  texts.push_back("n29999");
  const std::vector<uint8_t> twins = FindNameTwins(FileOf(texts));
  ASSERT_EQ(twins.size(), texts.size() + 1);
  std::vector<uint8_t> expected(texts.size() + 1, 0);
  expected[30000] = expected[30001] = 1;
  EXPECT_EQ(twins, expected);
}

}  // namespace
}  // namespace vortanelle
