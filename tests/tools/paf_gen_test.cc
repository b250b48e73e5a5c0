// Runs the built paf-gen into temporary directories and reads back what it
// wrote with the rebuild's own record layouts, slot tables and name trim,
// so that the generated databases are checked the way a run will see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "paf/name_field.h"
#include "paf/old_name_file.h"
#include "paf/records.h"
#include "places/classify_place.h"
#include "places/county_terms.h"
#include "places/postal_codes.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

namespace fs = std::filesystem;

// A name record has its left link at offset 0, 17 bytes of text at 2 and its right link at 19.
constexpr size_t kNodeSize = 21;
constexpr char kLargeSizes[] = "--individuals 65000 --marriages 30000 --names 65000";

// Binary mode keeps the bytes untranslated. A file that cannot be opened reads as an empty string,
// so a test that cares whether it exists must ask the file system.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The record size comes from the type's own byte array. The division drops a partial record at the
// end without a word; FilesHoldWholeRecordsUnderTheirHeaders checks the exact file sizes.
template <typename Record>
std::vector<Record> SplitRecords(const std::string& bytes) {
  std::vector<Record> records(bytes.size() / sizeof(Record{}.bytes));
  for (size_t i = 0; i < records.size(); ++i) {
    std::copy_n(bytes.begin() + i * records[i].bytes.size(), records[i].bytes.size(),
                records[i].bytes.begin());
  }
  return records;
}

// One name slot as a rebuild meets it.
struct SlotUse {
  char pass;  // 'I' or 'M'
  // Counts within its own file, so the same number can occur once in each pass.
  int32_t record;
  int slot;
  // The number of a NAME2.DAT record, or 0 for an empty slot.
  int32_t value;
  // False when the record that holds the slot is deleted.
  bool live;
};

// A generated database, read back whole.
struct Database {
  std::vector<IndividualRecord> individuals;  // record 0 first
  std::vector<MarriageRecord> marriages;
  // Kept as the raw image: record n starts at byte n * 21, and record 0 is the header.
  std::string names;  // NAME2.DAT

  // Counts the header too, so valid record numbers are those below it.
  int32_t NameCount() const { return static_cast<int32_t>(names.size() / kNodeSize); }
  // All 17 bytes with their padding, for tests of the padding itself; Text() gives the trimmed
  // form.
  std::string RawText(int32_t record) const {
    return names.substr(record * kNodeSize + 2, kNameFieldLength);
  }
  // The text as the rebuild reads it: trailing blanks turned into NUL.
  std::string Text(int32_t record) const {
    NameField text = RawText(record);
    TrimTrailingBlanks(text);
    return std::string(TextBeforeNul(text));
  }
  // The form in which the tree is ordered and in which names count as the same.
  std::string Key(int32_t record) const { return UpperCased(Text(record)); }
  // Offset 0 gives the left child and 19 the right one; 0 means no child. The casts keep bytes
  // above 127 from turning negative.
  int32_t Link(int32_t record, int offset) const {
    size_t at = record * kNodeSize + offset;
    return WordFromBytes(static_cast<uint8_t>(names[at]), static_cast<uint8_t>(names[at + 1]));
  }
};

// Looks for the upper-case file names, so it does not suit a database generated with --case lower.
Database LoadDatabase(const fs::path& dir) {
  return {SplitRecords<IndividualRecord>(ReadFile(dir / "INDIV2.DAT")),
          SplitRecords<MarriageRecord>(ReadFile(dir / "MARR2.DAT")), ReadFile(dir / "NAME2.DAT")};
}

// Every slot of records 1 on, in the order a rebuild visits them.
std::vector<SlotUse> AllSlots(const Database& db) {
  std::vector<SlotUse> uses;
  for (size_t rin = 1; rin < db.individuals.size(); ++rin) {
    const IndividualRecord& record = db.individuals[rin];
    for (int slot = 1; slot <= kIndividualSlotCount; ++slot) {
      // Empty slots and those of deleted records are listed as well, since some tests need them;
      // callers filter by value and live.
      uses.push_back({'I', static_cast<int32_t>(rin), slot, GetIndividualSlot(slot, record).value,
                      !IsDeleted(record)});
    }
  }
  for (size_t mrin = 1; mrin < db.marriages.size(); ++mrin) {
    const MarriageRecord& record = db.marriages[mrin];
    for (int slot = 1; slot <= kMarriageSlotCount; ++slot) {
      uses.push_back({'M', static_cast<int32_t>(mrin), slot, GetMarriageSlot(slot, record).value,
                      !IsDeleted(record)});
    }
  }
  return uses;
}

// The distinct upper-case texts of live slots in the order of first use.
std::vector<std::string> LiveKeysInArrivalOrder(const Database& db) {
  std::set<std::string> seen;
  std::vector<std::string> keys;
  for (const SlotUse& use : AllSlots(db)) {
    if (!use.live || use.value == 0) continue;
    std::string key = db.Key(use.value);
    // insert() reports whether the key is new, so "Smith" followed by "SMITH" gives one entry, at
    // the place of the first.
    if (seen.insert(key).second) keys.push_back(key);
  }
  return keys;
}

// Each test gets its own temporary directory. Tests that generate several databases under one name
// remove each before the next, because paf-gen refuses a directory that already holds PAF files.
class PafGenTest : public ::testing::Test {
 protected:
  // With an empty path Dir() would give relative names, and the databases would land in the
  // working directory.
  void SetUp() override { ASSERT_FALSE(temp_.path().empty()); }

  fs::path Dir(const std::string& name) const { return fs::path(temp_.path()) / name; }

  // Runs paf-gen with `options` into directory `name`; true on exit 0.
  bool Generate(const std::string& options, const std::string& name) {
    // The log lies beside the database directories, not in them, so that tests can list exactly
    // what paf-gen wrote. Appending keeps the output of earlier runs in the same test.
    std::string command = std::string(PAF_GEN_BINARY) + " " + options + " '" + Dir(name).string() +
                          "' >>'" + Dir("log").string() + "' 2>&1";
    return std::system(command.c_str()) == 0;
  }

  TempDir temp_;
};

// Compares two runs with equal options and a third with another seed, file by file. Every file of
// the first run must match the second and differ from the third.
TEST_F(PafGenTest, SameOptionsGiveSameBytesAndOtherSeedsOthers) {
  const std::string kOptions[] = {
      "--sample",
      "--individuals 400 --marriages 150 --names 900",
      "--individuals 400 --marriages 150 --names 900 --order sorted "
      "--case lower --no-alpha",
  };
  for (const std::string& options : kOptions) {
    SCOPED_TRACE(options);
    ASSERT_TRUE(Generate(options, "first"));
    ASSERT_TRUE(Generate(options, "second"));
    ASSERT_TRUE(Generate(options + " --seed 7", "other"));
    size_t files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(Dir("first"))) {
      fs::path name = entry.path().filename();
      SCOPED_TRACE(name.string());
      EXPECT_EQ(ReadFile(entry.path()), ReadFile(Dir("second") / name));
      EXPECT_NE(ReadFile(entry.path()), ReadFile(Dir("other") / name));
      ++files;
    }
    // The loop above goes by the first directory's files, so a file that is in the second alone
    // shows up just in this count.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir("second")), fs::directory_iterator()),
              static_cast<ptrdiff_t>(files));
    for (const char* dir : {"first", "second", "other"}) fs::remove_all(Dir(dir));
  }
}

TEST_F(PafGenTest, FilesHoldWholeRecordsUnderTheirHeaders) {
  struct Case {
    std::string options;
    int individuals;
    int marriages;
    std::vector<std::string> files;
  };
  const Case kCases[] = {
      {"--sample", 300, 120, {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "ALPHA.DAT"}},
      {"--individuals 50 --marriages 0 --names 40 --no-alpha",
       50,
       0,
       {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}},
      {"--individuals 80 --marriages 30 --names 100 --case lower",
       80,
       30,
       {"indiv2.dat", "marr2.dat", "name2.dat", "alpha.dat"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.options);
    ASSERT_TRUE(Generate(c.options, "db"));
    std::set<std::string> written;
    for (const fs::directory_entry& entry : fs::directory_iterator(Dir("db"))) {
      written.insert(entry.path().filename().string());
    }
    EXPECT_EQ(written, std::set<std::string>(c.files.begin(), c.files.end()));
    // Record 0 comes on top of the number asked for: 50 individuals make 51 records, and 0
    // marriages still leave one.
    EXPECT_EQ(fs::file_size(Dir("db") / c.files[0]), (c.individuals + 1) * kIndividualRecordSize);
    EXPECT_EQ(fs::file_size(Dir("db") / c.files[1]), (c.marriages + 1) * kMarriageRecordSize);
    std::string names = ReadFile(Dir("db") / c.files[2]);
    ASSERT_EQ(names.size() % kNodeSize, 0u);
    // The header gives the number of the last record from column 1 and a '0' in column 11, with
    // blanks elsewhere. A file of 42 records has 41 there.
    std::string header(kNodeSize, ' ');
    std::string digits = std::to_string(names.size() / kNodeSize - 1);
    header.replace(1, digits.size(), digits);
    header[11] = '0';
    EXPECT_EQ(names.substr(0, kNodeSize), header);
    fs::remove_all(Dir("db"));
  }
}

TEST_F(PafGenTest, SlotsPointIntoANameFileThatIsASearchTree) {
  const std::string kOptions[] = {
      "--sample",
      "--individuals 300 --marriages 100 --names 700",
      "--individuals 300 --marriages 100 --names 700 --order sorted",
  };
  for (const std::string& options : kOptions) {
    SCOPED_TRACE(options);
    ASSERT_TRUE(Generate(options, "db"));
    Database db = LoadDatabase(Dir("db"));
    EXPECT_EQ(db.Text(1), "NAME");
    for (const SlotUse& use : AllSlots(db)) {
      // The value 0 passes, as it marks an empty slot; any other must be a record in the file.
      ASSERT_LT(use.value, db.NameCount()) << use.pass << use.record;
      // Record 1 is the root "NAME", which belongs to the tree and is no name that a person or
      // marriage uses.
      ASSERT_NE(use.value, 1) << use.pass << use.record;
    }
    // An in-order walk from the root must meet every record once, in
    // ascending upper-case order.
    std::vector<int32_t> visited;
    std::vector<int32_t> stack;
    // Goes left as far as it can, takes the top of the stack, then turns to its right child. It
    // ends when there is neither a node nor anything stacked.
    for (int32_t node = 1; node != 0 || !stack.empty();) {
      for (; node != 0; node = db.Link(node, 0)) {
        stack.push_back(node);
        // Left links that form a ring would stack nodes without end; this stops the test instead.
        ASSERT_LE(stack.size(), static_cast<size_t>(db.NameCount()));
      }
      node = stack.back();
      stack.pop_back();
      visited.push_back(node);
      // There are NameCount() - 1 nodes without the header, so reaching NameCount() visits means
      // that a node was met twice.
      ASSERT_LT(visited.size(), static_cast<size_t>(db.NameCount()));
      node = db.Link(node, 19);
    }
    // The walk made at most this many visits, so this many different records means that each was
    // met exactly once.
    EXPECT_EQ(std::set<int32_t>(visited.begin(), visited.end()).size(),
              static_cast<size_t>(db.NameCount() - 1));
    for (size_t i = 1; i < visited.size(); ++i) {
      // Equal keys are allowed because the sample stores names such as "Smith" and "SMITH" as
      // separate records.
      EXPECT_LE(db.Key(visited[i - 1]), db.Key(visited[i]));
    }
    fs::remove_all(Dir("db"));
  }
}

// Generates the sample anew for each test and sorts its names by who uses them, so that the tests
// can ask about live texts and their slots directly.
class PafGenSampleTest : public PafGenTest {
 protected:
  void SetUp() override {
    PafGenTest::SetUp();
    ASSERT_TRUE(Generate("--sample", "sample"));
    db_ = LoadDatabase(Dir("sample"));
    for (const SlotUse& use : AllSlots(db_)) {
      if (use.value == 0) continue;
      (use.live ? live_ : deletedOnly_).insert(use.value);
      if (use.live) {
        // The 100 keeps the two kinds of slot apart in one set: slot 2 of a marriage becomes 102,
        // slot 2 of an individual stays 2.
        slotsOf_[db_.Text(use.value)].insert(use.slot + (use.pass == 'M' ? 100 : 0));
      }
    }
    // Until here deletedOnly_ holds every name that a deleted record uses. Live use is known in
    // full only after the loop, so shared names are taken out now.
    for (int32_t record : live_) deletedOnly_.erase(record);
    for (int32_t record : live_) liveTexts_.insert(db_.Text(record));
  }

  bool LiveText(const std::string& text) const { return liveTexts_.count(text) > 0; }

  Database db_;
  std::set<int32_t> live_;
  // Name records that deleted records use and no live record does.
  std::set<int32_t> deletedOnly_;
  // Trimmed, but with their letter case kept, unlike Key().
  std::set<std::string> liveTexts_;
  // The slots that use each text; marriage slots count from 101.
  std::map<std::string, std::set<int>> slotsOf_;
};

TEST_F(PafGenSampleTest, HasDeletedAndLowerCaseDRecords) {
  std::map<uint8_t, int> individualFlags;
  std::map<uint8_t, int> marriageFlags;
  for (size_t rin = 1; rin < db_.individuals.size(); ++rin) {
    // Counts the flag byte itself, because IsDeleted() answers yes or no and cannot tell 'D' from
    // 'd'.
    ++individualFlags[db_.individuals[rin].bytes[10]];
  }
  for (size_t mrin = 1; mrin < db_.marriages.size(); ++mrin) {
    ++marriageFlags[db_.marriages[mrin].bytes[27]];
  }
  // A flag that never occurred reads as 0 through operator[], so the expectation fails in the
  // ordinary way.
  for (uint8_t flag : {'D', 'd'}) {
    EXPECT_GT(individualFlags[flag], 0) << flag;
    EXPECT_GT(marriageFlags[flag], 0) << flag;
  }
}

TEST_F(PafGenSampleTest, HasEmptyRecordsAndOneWithOnlyTheLastSlots) {
  bool empty = false;
  bool onlyLast = false;
  for (size_t rin = 1; rin < db_.individuals.size(); ++rin) {
    const IndividualRecord& record = db_.individuals[rin];
    if (IsDeleted(record)) continue;
    int low = 0;
    int last = 0;
    for (int slot = 1; slot <= kIndividualSlotCount; ++slot) {
      // Slots below 22 and those from 22 on are counted apart. A record with just the last three
      // filled has low 0 and last 3.
      if (GetIndividualSlot(slot, record).value != 0) ++(slot < 22 ? low : last);
    }
    empty |= low + last == 0;
    onlyLast |= low == 0 && last == 3;
  }
  EXPECT_TRUE(empty);
  EXPECT_TRUE(onlyLast);
}

TEST_F(PafGenSampleTest, HasNamesThatDifferOnlyInLetterCase) {
  const std::pair<std::string, std::string> kPairs[] = {
      {"Smith", "SMITH"}, {"Cook", "COOK"}, {"USA", "usa"}};
  // Both spellings must be in live use. LiveText() compares with case, so one cannot stand in for
  // the other.
  for (const auto& [one, other] : kPairs) {
    EXPECT_TRUE(LiveText(one)) << one;
    EXPECT_TRUE(LiveText(other)) << other;
  }
}

TEST_F(PafGenSampleTest, HasNamesThatNoLiveRecordUses) {
  EXPECT_FALSE(deletedOnly_.empty());
  int unused = 0;
  // Starts after the header and the root, which are no names to be used. What neither set holds is
  // referred to by no slot at all.
  for (int32_t record = 2; record < db_.NameCount(); ++record) {
    if (live_.count(record) == 0 && deletedOnly_.count(record) == 0) ++unused;
  }
  EXPECT_GT(unused, 0);
}

TEST_F(PafGenSampleTest, StoresBlankPaddingAndCutsLongTexts) {
  bool blanks = false;
  bool nulPadded = false;
  for (int32_t record = 2; record < db_.NameCount(); ++record) {
    std::string raw = db_.RawText(record);
    // From the first NUL on, nothing but NULs may follow; a text that fills the field has none and
    // passes.
    size_t nul = raw.find('\0');
    EXPECT_TRUE(nul == std::string::npos || raw.find_first_not_of('\0', nul) == std::string::npos)
        << record;  // nothing stands after the padding
    // Index 15 is the last of the 16 text characters, so a blank or NUL there shows how a shorter
    // text was filled up.
    blanks |= raw[15] == ' ';
    nulPadded |= raw[15] == '\0';
  }
  EXPECT_TRUE(blanks);
  EXPECT_TRUE(nulPadded);
  // Exactly 16 characters, where the longer name was cut. The 17th byte must still be NUL.
  ASSERT_TRUE(LiveText("District of Colu"));
  for (int32_t record : live_) {
    if (db_.Text(record) == "District of Colu") {
      EXPECT_EQ(db_.RawText(record)[16], '\0');
    }
  }
}

TEST_F(PafGenSampleTest, HasPlacesWrittenTheWaysUsersWriteThem) {
  // clang-format off
  const std::string kPlaces[] = {
      "Cook", "Cook Co.", "Cook County", "Cook CO", "Contra Costa",
      "Los Angeles", "San Bernardino", "Illinois", "Ill.", "IL", "Okla.",
      "N. Dak.", "DC", "Calif.", "Penna", "New York", "W. Va.",
      "Orleans Parish", "Pointe Coupee", "East Baton Rouge", "Louisiana",
      "La", "LA", "Ontario", "ON", "Quebec", "British Columbia",
      "Nova Scotia", "Kent", "Yorkshire", "England"};
  // clang-format on
  for (const std::string& place : kPlaces) EXPECT_TRUE(LiveText(place)) << place;
}

TEST_F(PafGenSampleTest, PutsCountiesInLevelTwoOrThreeAndCountriesInFour) {
  // The four places of an individual start at slots 6, 10, 14 and 18, so level two is 7, 11, 15
  // and 19. 102 is slot 2 of a marriage.
  const std::set<int> kLevelTwo = {7, 11, 15, 19, 102};
  const std::set<int> kLevelThree = {8, 12, 16, 20, 103};
  const std::set<int> kLevelFour = {9, 13, 17, 21, 104};
  auto in = [](const std::set<int>& slots, const std::set<int>& level) {
    return std::any_of(slots.begin(), slots.end(), [&](int slot) { return level.count(slot) > 0; });
  };
  // True for an empty set as well, but a text enters slotsOf_ together with its first slot.
  auto only = [](const std::set<int>& slots, const std::set<int>& level) {
    return std::all_of(slots.begin(), slots.end(), [&](int slot) { return level.count(slot) > 0; });
  };
  bool cookInTwo = false;
  bool cookInThree = false;
  bool stateWithoutCountry = false;
  for (const auto& [stored, slots] : slotsOf_) {
    // slotsOf_ keeps letter case, so "USA" and "usa" are two entries; both are held to the same
    // rule here.
    std::string text = UpperCased(stored);
    if (text == "USA" || text == "ENGLAND" || text == "CANADA") {
      EXPECT_TRUE(only(slots, kLevelFour)) << text;
    }
    if (text == "COOK CO." || text == "COOK COUNTY") {
      cookInTwo |= in(slots, kLevelTwo);
      cookInThree |= in(slots, kLevelThree);
    }
  }
  EXPECT_TRUE(cookInTwo);
  EXPECT_TRUE(cookInThree);
  for (size_t rin = 1; rin < db_.individuals.size(); ++rin) {
    const IndividualRecord& record = db_.individuals[rin];
    // Slots 8 and 9 are levels three and four of the same place: the first filled, the second
    // empty.
    stateWithoutCountry |= !IsDeleted(record) && GetIndividualSlot(8, record).value != 0 &&
                           GetIndividualSlot(9, record).value == 0;
  }
  EXPECT_TRUE(stateWithoutCountry);
}

TEST_F(PafGenTest, LargeDatabasesUseEveryNameWithinTheLimit) {
  const struct {
    std::string order;
    bool ascending;
  } kCases[] = {{"random", false}, {"sorted", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.order);
    ASSERT_TRUE(Generate(std::string(kLargeSizes) + " --order " + c.order, "db"));
    Database db = LoadDatabase(Dir("db"));
    // 65000 names plus the header and the root.
    EXPECT_EQ(db.NameCount(), 65002);
    std::vector<std::string> keys = LiveKeysInArrivalOrder(db);
    // The keys ignore case, so this also shows that no two of the names differ in case alone.
    EXPECT_EQ(keys.size(), 65000u);
    EXPECT_LE(keys.size() + 2, 65535u);
    // Checks both ways: the random order must not come out sorted by chance or by mistake.
    EXPECT_EQ(std::is_sorted(keys.begin(), keys.end()), c.ascending);
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    fs::remove_all(Dir("db"));
  }
}

TEST_F(PafGenTest, UsesEveryNameThatTheLiveSlotsCanHold) {
  const struct {
    std::string options;
    size_t names;
  } kCases[] = {
      {"--individuals 40 --marriages 10 --names 250", 250},
      {"--individuals 40 --marriages 10 --names 330 --order sorted", 330},
      {"--individuals 40 --marriages 10 --names 5000", 5000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.options);
    ASSERT_TRUE(Generate(c.options, "db"));
    Database db = LoadDatabase(Dir("db"));
    size_t liveSlots = 0;
    // Adds 1 for a filled slot of a live record and 0 for any other.
    for (const SlotUse& use : AllSlots(db)) liveSlots += use.live && use.value;
    EXPECT_EQ(db.NameCount(), static_cast<int32_t>(c.names + 2));
    // With enough slots every name is used. When names outnumber the filled slots, each slot must
    // hold a name of its own, and the rest stay in the file unused.
    EXPECT_EQ(LiveKeysInArrivalOrder(db).size(), std::min(c.names, liveSlots));
    fs::remove_all(Dir("db"));
  }
}

// Databases as users have them: of the names the share asked for is used
// by no record at all, and the share asked for repeats a used name in
// other letter case and is used too, so that a rebuild merges it.
TEST_F(PafGenTest, LeavesTheSharesOfUnusedNamesAndCaseTwinsAskedFor) {
  const struct {
    std::string options;
    int unused, twins;
  } kCases[] = {
      {"", 0, 0},
      {"--unused 33 --case-twins 10", 33, 10},
      {"--unused 50 --case-twins 0 --order sorted", 50, 0},
  };
  constexpr int kNames = 6000;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.options);
    ASSERT_TRUE(Generate("--individuals 6000 --marriages 2800 --names 6000 " + c.options, "db"));
    Database db = LoadDatabase(Dir("db"));
    ASSERT_EQ(db.NameCount(), kNames + 2);
    std::set<int32_t> used;
    for (const SlotUse& use : AllSlots(db)) {
      if (use.value != 0) used.insert(use.value);
    }
    std::map<std::string, int> records_of_key;
    for (int32_t record : used) ++records_of_key[db.Key(record)];
    int twins = 0;
    for (const auto& [key, records] : records_of_key) twins += records - 1;
    const int unused = kNames - static_cast<int>(used.size());
    EXPECT_EQ(unused, kNames * c.unused / 100);
    EXPECT_EQ(twins, (kNames - unused) * c.twins / 100);
    fs::remove_all(Dir("db"));
  }
}

// The benchmark times the place edits on these databases, so each of the
// three edits it turns on must have plenty to do: counties in level 2 that
// get a term, states in level 3 that become codes, and United States
// places whose empty level four gets "USA".
TEST_F(PafGenTest, UsPlacesGiveEveryPlaceEditWork) {
  ASSERT_TRUE(Generate("--individuals 2000 --marriages 800 --names 3000 --places us", "db"));
  Database db = LoadDatabase(Dir("db"));
  // Makes a fresh field on each call, because the edits change their argument in place and the
  // original is needed for comparison.
  const auto field = [&](int32_t record) { return MakeNameField(db.Text(record)); };
  int places = 0, counties = 0, states = 0, empty_fourth = 0;
  for (size_t rin = 1; rin < db.individuals.size(); ++rin) {
    const IndividualRecord& record = db.individuals[rin];
    if (IsDeleted(record)) continue;
    // The first slot of each of the four places; county, state and country follow it.
    for (int first : {6, 10, 14, 18}) {
      const int32_t county = GetIndividualSlot(first + 1, record).value;
      const int32_t state = GetIndividualSlot(first + 2, record).value;
      const int32_t country = GetIndividualSlot(first + 3, record).value;
      if (country != 0) {
        EXPECT_EQ(db.Text(country), "USA");
      }
      // Only places with a state enter the total that the shares below are measured against.
      if (state == 0) continue;
      ++places;
      NameField text = field(state);
      StateToPostalCode(text);
      // Counts a state only if the edit really changed its text; counties are counted the same
      // way.
      states += text != field(state);
      // Judged from the state as stored, not from text, which may hold a postal code by now.
      const PlaceVerdict verdict = ClassifyPlaceText(field(state), PlaceMode::kCounty);
      if (county != 0) {
        text = field(county);
        AddCountyTerm(text, verdict);
        counties += text != field(county);
      }
      empty_fourth += country == 0 && ClassifyPlaceText(field(state), PlaceMode::kPlain) ==
                                          PlaceVerdict::kUnitedStates;
    }
  }
  // Asserted first, so that the shares rest on enough places; 2000 individuals have at most 8000.
  ASSERT_GT(places, 1000);
  EXPECT_GT(states, places / 2);
  EXPECT_GT(counties, places / 4);
  EXPECT_GT(empty_fourth, places / 5);
}

TEST_F(PafGenTest, RefusesOptionsThatCannotBeMet) {
  // With header and root, 65534 names would need 65536 records, one above the limit of 65535. The
  // other sets have values out of range, unknown words, or --sample together with options it does
  // not take.
  const std::string kOptions[] = {
      "--names 65534", "--names 0",     "--individuals 65536",
      "--order up",    "--case mixed",  "--sample --names 10",
      "--bogus",       "--places moon", "--sample --places us",
  };
  for (const std::string& options : kOptions) {
    SCOPED_TRACE(options);
    EXPECT_FALSE(Generate(options, "db"));
    // The refusal must come before anything is created, which also leaves the name free for the
    // next options.
    EXPECT_FALSE(fs::exists(Dir("db")));
  }
}

TEST_F(PafGenTest, KeepsExistingPafFilesUnlessForced) {
  ASSERT_TRUE(Generate("--sample --case lower", "db"));
  std::string before = ReadFile(Dir("db") / "name2.dat");
  // The old files have lower-case names and the new ones would be upper-case, yet they must count
  // as the same database.
  EXPECT_FALSE(Generate("--individuals 20 --names 30", "db"));
  EXPECT_EQ(ReadFile(Dir("db") / "name2.dat"), before);
  EXPECT_FALSE(fs::exists(Dir("db") / "NAME2.DAT"));

  ASSERT_TRUE(Generate("--individuals 20 --names 30 --force", "db"));
  // Forcing replaces the old set whatever its letter case, so that two databases do not lie side
  // by side.
  EXPECT_FALSE(fs::exists(Dir("db") / "name2.dat"));
  EXPECT_EQ(fs::file_size(Dir("db") / "INDIV2.DAT"), 21 * kIndividualRecordSize);
}

}  // namespace
}  // namespace vortanelle
