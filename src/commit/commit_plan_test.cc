#include "commit/commit_plan.h"

#include <gtest/gtest.h>

#include <functional>

#include "commit/commit_test_fixture.h"

namespace vortanelle {
namespace {

using commit_fixture::kFolder;
using commit_fixture::SamplePlan;

TEST(CommitTest, JournalReadsBackAndEveryCutOrFlippedBitIsRefused) {
  const std::string text = FormatJournal(SamplePlan());
  CommitPlan read;
  ASSERT_TRUE(ParseJournal(text, &read));
  EXPECT_EQ(FormatJournal(read), text);
  for (size_t cut = 0; cut < text.size(); ++cut) {
    EXPECT_FALSE(ParseJournal(text.substr(0, cut), &read)) << cut;
  }
  for (size_t at = 0; at < text.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string flipped = text;
      flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
      EXPECT_FALSE(ParseJournal(flipped, &read)) << at << " " << bit;
    }
  }
}

// Each a journal with a valid checksum that asks for something no run
// plans: it must not be understood.
TEST(CommitTest, JournalOutsideTheFixedPlanIsRefused) {
  const struct {
    const char* name;
    std::function<void(CommitPlan&)> change;
  } cases[] = {
      {"a move out through a linked folder", [](CommitPlan& p) { p.steps[1].to = "x/INDIV2.DAT"; }},
      {"a move of another file", [](CommitPlan& p) { p.steps[1].from = "victim"; }},
      {"a move under another name",
       [](CommitPlan& p) { p.steps[1].to = std::string(kFolder) + "/other"; }},
      {"a folder that is no backup folder", [](CommitPlan& p) { p.steps[0].from = "x"; }},
      {"a parent directory", [](CommitPlan& p) { p.steps[0].from = ".."; }},
      {"a path", [](CommitPlan& p) { p.steps[5].from = "../MARR2.DAT"; }},
      {"a replacement from a database file", [](CommitPlan& p) { p.steps[7].from = "MARR2.DAT"; }},
      {"a replacement of another file", [](CommitPlan& p) { p.steps[7].to = "/etc/passwd"; }},
      {"a replacement for another file", [](CommitPlan& p) { p.steps[7].to = "MARR2.DAT"; }},
      {"a removal of a database file", [](CommitPlan& p) { p.steps.back().from = "NAME2.DAT"; }},
      {"steps out of order", [](CommitPlan& p) { std::swap(p.steps[1], p.steps[7]); }},
      {"a step twice", [](CommitPlan& p) { p.steps[2] = p.steps[1]; }},
      {"no removal of the list", [](CommitPlan& p) { p.steps.pop_back(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommitPlan plan = SamplePlan();
    c.change(plan);
    CommitPlan read;
    EXPECT_FALSE(ParseJournal(FormatJournal(plan), &read));
  }
}

// A seal is a checksum anyone can make: a journal whose numbers do not fit
// in 64 bits is refused, not thrown on.
TEST(CommitTest, JournalWithANumberTooLargeIsRefused) {
  const std::string text = FormatJournal(SamplePlan());
  const std::string heading = text.substr(0, text.find('\n'));
  std::vector<std::string> lines;
  ASSERT_TRUE(UnsealLines(text, heading, &lines));
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t last = lines[i].rfind(' ');
    if (!lines[i].starts_with("move ") && !lines[i].starts_with("replace ")) continue;
    if (lines[i].find_first_not_of("0123456789", last + 1) != std::string::npos) continue;
    SCOPED_TRACE(lines[i]);
    std::vector<std::string> changed = lines;
    changed[i] = lines[i].substr(0, last + 1) + "18446744073709551616";
    CommitPlan read;
    EXPECT_FALSE(ParseJournal(SealLines(heading, changed), &read));
  }
}

}  // namespace
}  // namespace vortanelle
