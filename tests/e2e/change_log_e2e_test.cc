// changes.txt of plain rebuilds of generated databases, whose counts are
// worked out here again straight from the old files: the names no live
// slot names are the dropped ones, and every used name is carried over
// once for each letter-case-blind text.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "console/virtual_console.h"
#include "files/file_system.h"
#include "paf/name_tree.h"
#include "paf/old_name_file.h"
#include "paf/records.h"
#include "rebuild/rebuild.h"
#include "support/binary_run.h"
#include "support/directory_state.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

namespace vortanelle {
namespace {

// The newline put before the label ties it to the start of a line, so a label must carry its exact
// indent, and one on the very first line is not found. The label goes into the pattern as it is,
// so it must hold no regex signs. The -1 for a missing line can't pass for a count, as the pattern
// takes digits only.
int64_t CountAfter(const std::string& text, const std::string& label) {
  std::smatch match;
  std::regex line("\n" + label + ": ([0-9]+)");
  if (!std::regex_search(text, match, line)) return -1;
  return std::stoll(match[1]);
}

// Does no range check: the caller must make sure that both `at` and `at + 1` lie inside `bytes`.
int32_t SlotAt(const std::string& bytes, size_t at) {
  return WordFromBytes(static_cast<uint8_t>(bytes[at]), static_cast<uint8_t>(bytes[at + 1]));
}

// The old name records that live slots name.
std::set<int32_t> UsedRecords(const std::string& individuals, const std::string& marriages) {
  std::set<int32_t> used;
  // Starts one record in, as record 0 is the header, and stops before a last record that is cut
  // short.
  for (size_t at = kIndividualRecordSize; at + kIndividualRecordSize <= individuals.size();
       at += kIndividualRecordSize) {
    if (individuals[at + kIndividualFlagOffset] == 'D') continue;
    for (size_t offset : kIndividualSlotOffsets) {
      used.insert(SlotAt(individuals, at + offset));
    }
  }
  for (size_t at = kMarriageRecordSize; at + kMarriageRecordSize <= marriages.size();
       at += kMarriageRecordSize) {
    if (marriages[at + kMarriageFlagOffset] == 'D') continue;
    for (size_t offset : kMarriageSlotOffsets) {
      used.insert(SlotAt(marriages, at + offset));
    }
  }
  // A slot of 0 names no record, so it must not count as a used name.
  used.erase(0);
  return used;
}

TEST(ChangeLogEndToEndTest, PlainRebuildCountsMatchTheOldFiles) {
  for (const char* options :
       {"--sample", "--seed 3 --individuals 4000 --marriages 1500 --names 5000",
        "--seed 4 --order sorted --names 800"}) {
    SCOPED_TRACE(options);
    TempDir scratch;
    const std::string dir = scratch.path() + "/db";
    BinaryResult made = GenerateDatabase(options, dir);
    ASSERT_EQ(made.exit_status, 0) << made.output;
    auto old_files = DirectoryFiles(dir);
    const std::string& names = old_files["NAME2.DAT"];
    const int64_t records = static_cast<int64_t>(names.size() / kNameNodeSize);
    std::set<int32_t> used = UsedRecords(old_files["INDIV2.DAT"], old_files["MARR2.DAT"]);
    OldNameFile old_names(names, "NAME2.DAT", records);
    std::set<std::string> keys = {"NAME"};
    for (int32_t record : used) {
      NameField text;
      ASSERT_TRUE(old_names.ReadName(record, &text).ok());
      keys.insert(UpperCased(StoredNameForm(text)));
    }
    const int64_t dropped = records - 2 - static_cast<int64_t>(used.size() - used.count(1));

    VirtualConsole console;
    TestClock clock;
    RebuildReport report;
    ASSERT_TRUE(
        RebuildDatabase(console, PlatformFileSystem(), dir + "/", RunOptions(), clock, &report)
            .ok());
    const std::string changes = ReadFileBytes(dir + "/" + report.backupFolder + "/changes.txt");
    const int64_t after = static_cast<int64_t>(ReadFileBytes(dir + "/NAME2.DAT").size() / 21) - 1;
    EXPECT_EQ(CountAfter(changes, "  Names before"), records - 1);
    EXPECT_EQ(CountAfter(changes, "  Names after"), after);
    EXPECT_EQ(CountAfter(changes, "    dropped, as no live record uses them"), dropped);
    EXPECT_EQ(CountAfter(changes, "    carried over into the new name file"),
              static_cast<int64_t>(keys.size()));
    EXPECT_EQ(CountAfter(changes, "    merged into another name"),
              records - 1 - dropped - static_cast<int64_t>(keys.size()));
    EXPECT_EQ(CountAfter(changes,
                         "    replaced, as the place edits changed every place that "
                         "used them"),
              0);
    EXPECT_EQ(CountAfter(changes, "    new texts made by the place edits"), 0);
    EXPECT_EQ(CountAfter(changes, "Names dropped because no live record uses them"), dropped);
  }
}

}  // namespace
}  // namespace vortanelle
