#include "paf/code_page.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace vortanelle {
namespace {

struct CharCase {
  CodePage page;
  unsigned char byte;
  const char* utf8;
};

// Letters PAF users type in names and places, and the bytes where the
// two code pages part: 850 gave up line drawing and Greek for letters.
const std::vector<CharCase> kCharCases = {
    {CodePage::k437, 'J', "J"},       {CodePage::k437, 0x7E, "~"},
    {CodePage::k437, 0x80, "\u00C7"},                                    // Ç
    {CodePage::k437, 0x82, "\u00E9"},                                    // é
    {CodePage::k850, 0x82, "\u00E9"}, {CodePage::k437, 0x81, "\u00FC"},  // ü
    {CodePage::k437, 0x8E, "\u00C4"},                                    // Ä
    {CodePage::k437, 0x99, "\u00D6"},                                    // Ö
    {CodePage::k437, 0xA4, "\u00F1"},                                    // ñ
    {CodePage::k437, 0x9B, "\u00A2"},                                    // ¢
    {CodePage::k850, 0x9B, "\u00F8"},                                    // ø
    {CodePage::k437, 0x9D, "\u00A5"},                                    // ¥
    {CodePage::k850, 0x9D, "\u00D8"},                                    // Ø
    {CodePage::k437, 0x9E, "\u20A7"},  // ₧, three bytes of UTF-8
    {CodePage::k850, 0x9E, "\u00D7"},  // ×
    {CodePage::k437, 0xB7, "\u2556"},  // ╖
    {CodePage::k850, 0xB7, "\u00C0"},  // À
    {CodePage::k437, 0xC6, "\u255E"},  // ╞
    {CodePage::k850, 0xC6, "\u00E3"},  // ã
    {CodePage::k437, 0xD5, "\u2552"},  // ╒
    {CodePage::k850, 0xD5, "\u0131"},  // ı
    {CodePage::k437, 0xE1, "\u00DF"},  // ß
    {CodePage::k850, 0xE1, "\u00DF"}, {CodePage::k437, 0xE0, "\u03B1"},  // α
    {CodePage::k850, 0xE0, "\u00D3"},                                    // Ó
    {CodePage::k437, 0xFF, "\u00A0"},                                    // no-break space
    {CodePage::k850, 0xFF, "\u00A0"},
};

TEST(CodePageTest, EachByteBecomesItsCharacter) {
  for (const CharCase& c : kCharCases) {
    std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(DosToUtf8(byte, c.page), c.utf8)
        << (c.page == CodePage::k850 ? 850 : 437) << " byte " << int(c.byte);
  }
}

TEST(CodePageTest, WholeTextsKeepTheirOrder) {
  EXPECT_EQ(DosToUtf8("Jos\x82", CodePage::k437), "Jos\u00E9");
  EXPECT_EQ(DosToUtf8("M\x81nchen", CodePage::k437), "M\u00FCnchen");
  EXPECT_EQ(DosToUtf8("\x9B"
                      "stergaard",
                      CodePage::k850),
            "\u00F8stergaard");
  EXPECT_EQ(DosToUtf8(std::string("A\0B", 3), CodePage::k437), std::string("A\0B", 3));
  EXPECT_EQ(DosToUtf8("", CodePage::k850), "");
}

// Each table names 128 different characters, none of them ASCII or a C1
// control: a slip while typing a table in shows here.
TEST(CodePageTest, UpperHalvesAreOneToOneAndPrintable) {
  for (CodePage page : {CodePage::k437, CodePage::k850}) {
    std::set<char32_t> seen;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      char32_t c = UnicodeOf(static_cast<unsigned char>(byte), page);
      EXPECT_GE(c, 0xA0u) << byte;
      seen.insert(c);
    }
    EXPECT_EQ(seen.size(), 128u);
  }
}

TEST(CodePageTest, OnlyTheTwoNamesAreParsed) {
  CodePage page = CodePage::k437;
  EXPECT_TRUE(ParseCodePage("850", &page));
  EXPECT_EQ(page, CodePage::k850);
  EXPECT_TRUE(ParseCodePage("437", &page));
  EXPECT_EQ(page, CodePage::k437);
  for (const char* bad : {"", "1252", "43", "4370", "cp850", " 850"}) {
    page = CodePage::k850;
    EXPECT_FALSE(ParseCodePage(bad, &page)) << bad;
    EXPECT_EQ(page, CodePage::k850) << bad;
  }
}

// Plain ASCII goes out as it is, control bytes, quotes and backslashes
// as escapes, bytes above 127 as their characters, wherever they stand.
TEST(CodePageTest, QuotedTextsEscapeWhatAnEditorWouldNotShow) {
  using namespace std::string_literals;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "\"\""},
      {"Smith", "\"Smith\""},
      {"Tab\tName", "\"Tab\\x09Name\""},
      {"\"Q\"", "\"\\x22Q\\x22\""},
      {"a\\b", "\"a\\x5Cb\""},
      {"\x7F", "\"\\x7F\""},
      {"Ames\0j"s, "\"Ames\\x00j\""},
      {"M\x81ller", "\"M\u00FCller\""},
      {"\x82\x82", "\"\u00E9\u00E9\""},
      {"x\x01\x82y\x1F", "\"x\\x01\u00E9y\\x1F\""},
  };
  for (const auto& [text, quoted] : cases) {
    EXPECT_EQ(QuotedText(text, CodePage::k437), quoted) << text;
    std::string line = "  ";
    AppendQuotedText(text, CodePage::k437, line);
    EXPECT_EQ(line, "  " + quoted) << text;
  }
}

}  // namespace
}  // namespace vortanelle
