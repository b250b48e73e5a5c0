// The built program on the bundled sample database (made by paf-gen) with
// every menu choice alone and in combinations. The sample is too large to
// work out by hand, so each result is checked for what every run must
// keep: the header counts the records, the tree is a search tree whose
// links reach every node once, every live slot points into it, deleted
// records and every byte outside the slots are as they were, and a plain
// run maps each slot to its old text.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "paf/name_field.h"
#include "paf/old_name_file.h"
#include "paf/records.h"
#include "support/binary_run.h"
#include "support/run_choices.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

// Runs the program on fresh copies of one generated database and compares the files before and
// after. Load reads each side; ExpectSoundTree then looks at the new names alone, while
// ExpectRecordsKept sets old and new records side by side and uses both name files to resolve slot
// numbers. Names are records of 21 bytes, with links at offsets 0 and 19, the text at 2, and
// record 0 as the header.
struct Database {
  std::string names, individuals, marriages;
};

Database Load(const std::string& dir) {
  return {ReadFileBytes(dir + "/NAME2.DAT"), ReadFileBytes(dir + "/INDIV2.DAT"),
          ReadFileBytes(dir + "/MARR2.DAT")};
}

// Stops at the first NUL, so bytes after it take no part in a comparison. Record 2 starts at byte
// 42 and its text field fills bytes 44 to 60.
std::string UpperText(const std::string& names, int32_t record) {
  return UpperCased(TextBeforeNul(names.substr(record * 21 + 2, 17)));
}

// Links are stored low byte first. The casts keep bytes from 128 up positive where char is signed:
// 200 and 1 give 200 + 256 = 456.
int32_t Link(const std::string& names, int32_t record, int offset) {
  return static_cast<uint8_t>(names[record * 21 + offset]) +
         256 * static_cast<uint8_t>(names[record * 21 + offset + 1]);
}

void ExpectSoundTree(const std::string& names) {
  ASSERT_EQ(names.size() % 21, 0u);
  const int32_t count = static_cast<int32_t>(names.size() / 21);
  std::string header = " " + std::to_string(count - 1);
  header.resize(21, ' ');
  header[11] = '0';
  EXPECT_EQ(names.substr(0, 21), header);
  std::vector<int32_t> in_order;
  std::set<int32_t> seen;
  std::function<void(int32_t)> walk = [&](int32_t r) {
    if (r == 0) return;
    // The bound is checked before Link reads the record, and a second visit ends the branch before
    // it recurses, so a loop in the links fails instead of running on.
    ASSERT_LT(r, count);
    ASSERT_TRUE(seen.insert(r).second) << "node " << r << " reached twice";
    walk(Link(names, r, 0));
    in_order.push_back(r);
    walk(Link(names, r, 19));
  };
  walk(1);
  EXPECT_EQ(static_cast<int32_t>(seen.size()), count - 1);
  for (size_t i = 1; i < in_order.size(); ++i) {
    // Strict order between neighbours also rules out two records whose texts differ only in case.
    EXPECT_LT(UpperText(names, in_order[i - 1]), UpperText(names, in_order[i]));
  }
  for (int32_t r = 1; r < count; ++r) EXPECT_EQ(names[r * 21 + 18], '\0');
}

template <class Record>
void ExpectRecordsKept(const std::string& before, const std::string& after,
                       const std::string& old_names, const std::string& new_names, bool plain) {
  constexpr size_t kSize = sizeof(Record{}.bytes);
  ASSERT_EQ(before.size(), after.size());
  const int32_t new_count = static_cast<int32_t>(new_names.size() / 21);
  OldNameFile old_file(old_names, "NAME2.DAT", old_names.size() / 21);
  for (size_t at = kSize; at + kSize <= before.size(); at += kSize) {
    Record old_record, new_record;
    std::copy_n(before.begin() + at, kSize, old_record.bytes.begin());
    std::copy_n(after.begin() + at, kSize, new_record.bytes.begin());
    if (IsDeleted(old_record)) {
      EXPECT_EQ(old_record.bytes, new_record.bytes);
      continue;
    }
    Record masked_old = old_record, masked_new = new_record;
    // Slots count from 1, and a highOffset of 0 marks the end of the list.
    for (int k = 1; GetNameSlot(k, old_record).highOffset != 0; ++k) {
      NameSlot was = GetNameSlot(k, old_record), now = GetNameSlot(k, new_record);
      EXPECT_LT(now.value, new_count);
      // An empty slot must stay empty except at these five numbers, where a run may fill it.
      if (was.value == 0 && !(k == 4 || k == 9 || k == 13 || k == 17 || k == 21)) {
        EXPECT_EQ(now.value, 0);
      }
      if (plain && was.value != 0) {
        NameField text;
        ASSERT_TRUE(old_file.ReadName(was.value, &text).ok());
        // A new text holds at most 16 characters before its NUL, so a longer old text is cut to
        // match.
        EXPECT_EQ(UpperText(new_names, now.value), UpperCased(TextBeforeNul(text).substr(0, 16)));
      }
      // Zeroes the slot in both copies, so the comparison after the loop covers just the bytes
      // outside the slots.
      PutSlotValue(masked_old.bytes, 0, was.lowOffset, was.highOffset);
      PutSlotValue(masked_new.bytes, 0, now.lowOffset, now.highOffset);
    }
    EXPECT_EQ(masked_old.bytes, masked_new.bytes);
  }
}

TEST(SampleRunsEndToEndTest, EveryChoiceKeepsTheDatabaseSound) {
  // Each key string ends in 7, which begins processing. Choices 1 to 4 are followed by three more
  // digits, while 5 and 6 are single keys.
  const std::vector<std::pair<std::string, std::string>> runs = {
      {"plain", "7"},
      {"1", "12227"},
      {"2", "23337"},
      {"3", "33447"},
      {"4", "44337"},
      {"5", "57"},
      {"6", "67"},
      {"1 3 5",
       "1222"
       "3333"
       "57"},
      {"2 4 6",
       "2333"
       "4444"
       "67"},
      {"1 4 5",
       "1323"
       "4343"
       "57"},
  };
  TempDir scratch;
  const std::string original = scratch.path() + "/original";
  BinaryResult made = RunBinary(PAF_GEN_BINARY, "", "--sample '" + original + "'");
  ASSERT_EQ(made.exit_status, 0) << made.output;
  const Database before = Load(original);
  for (const auto& [name, keys] : runs) {
    SCOPED_TRACE(name);
    // A new directory for each run keeps one run's changes out of the next.
    TempDir db;
    for (const auto& [file, bytes] : DirectoryFiles(original)) {
      WriteFileBytes(db.path() + "/" + file, bytes);
    }
    BinaryResult run = RunBinary(VORTANELLE_BINARY, KeysToMenu(db.path()) + keys + "\n");
    ASSERT_EQ(run.exit_status, 0) << run.output;
    ASSERT_EQ(DirectoryFiles(db.path()).size(), 3u);
    const Database after = Load(db.path());
    ExpectSoundTree(after.names);
    ExpectRecordsKept<IndividualRecord>(before.individuals, after.individuals, before.names,
                                        after.names, name == "plain");
    ExpectRecordsKept<MarriageRecord>(before.marriages, after.marriages, before.names, after.names,
                                      name == "plain");
  }
}

}  // namespace
}  // namespace vortanelle
