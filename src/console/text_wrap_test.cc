/*
 * Checks the line breaking twice: a table of short texts pins down each kind of break, and one
 * long report is wrapped to the program's own width, then joined again to show that nothing was
 * lost.
 */
#include "console/text_wrap.h"

#include <gtest/gtest.h>

#include "base/utf8.h"

namespace vortanelle {
namespace {

using Lines = std::vector<std::string>;

TEST(TextWrapTest, BreaksBetweenWords) {
  struct Case {
    const char* text;
    size_t width;
    Lines lines;
  };
  // With width 11 "exactly ten" fits, as 7 + 1 + 3 is 11; with 10 it breaks. In the last case the
  // second word is 6 bytes but 5 columns. Its literal is split because a hex escape would take the
  // "a" as one more digit.
  const Case cases[] = {
      {"The backup folder stays.", 79, {"The backup folder stays."}},
      {"The backup folder stays.", 12, {"The backup", "folder", "stays."}},
      {"exactly ten", 11, {"exactly ten"}},
      {"exactly ten", 10, {"exactly", "ten"}},
      {"two  blanks kept", 40, {"two  blanks kept"}},
      {"break  drops blanks", 5, {"break", "drops", "blank", "s"}},
      {"  indented", 40, {"  indented"}},
      {"/a/very/long/path/without/blanks", 10, {"/a/very/lo", "ng/path/wi", "thout/blan", "ks"}},
      {"in /a/very/long/path", 10, {"in", "/a/very/lo", "ng/path"}},
      {"", 10, {""}},
      {"Jos\xc3\xa9 Mar\xc3\xad"
       "a",
       5,
       {"Jos\xc3\xa9",
        "Mar\xc3\xad"
        "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WrapWords(c.text, c.width), c.lines);
  }
}

TEST(TextWrapTest, NoLineOfALongReportPassesTheWidth) {
  const std::string text =
      "The files could not all be put in place; the next start on this directory "
      "finishes the change. Your old files are kept in /home/someone/family history/"
      "paf/vortanelle-backup-20261222-021509";
  std::string joined;
  for (const std::string& line : WrapWords(text, kTextWidth)) {
    EXPECT_LE(Utf8Columns(line), kTextWidth) << line;
    joined += (joined.empty() ? "" : " ") + line;
  }
  // The join puts back one blank per break; a word cut in two would gain a blank and make the
  // sizes differ.
  EXPECT_EQ(joined.size(), text.size());  // only the blanks at breaks went
}

}  // namespace
}  // namespace vortanelle
