#include "rebuild/change_log.h"

#include <gtest/gtest.h>

#include "base/run_platform.h"
#include "console/virtual_console.h"
#include "files/memory_file_system.h"
#include "paf/name_tree.h"
#include "paf/old_name_file.h"
#include "paf/records.h"
#include "rebuild/rebuild.h"
#include "support/paf_fixture.h"
#include "support/test_clock.h"

namespace vortanelle {
namespace {

// Old names: 2 Smith, 3 SMITH, 4 COOK CO., 5 Cook, 6 Illinois,
// 7 San Bernardino, 8 California, 9 José and 10 josé (code page 437 byte
// 0x82), 11 Unused, 12 Müller (0x81), 13 Deleted Only, 14 COOK, 15 a text
// with a tab in it, 16 Ohio, 17 and 18 Dupont twice.
std::string FixtureNames() {
  return OldNameFile({"Smith", "SMITH", "COOK CO.", "Cook", "Illinois", "San Bernardino",
                      "California", "Jos\x82", "jos\x82", "Unused", "M\x81ller", "Deleted Only",
                      "COOK", "Tab\tName", "Ohio", "Dupont", "Dupont"});
}

// RIN 1: Smith, COOK CO., birth Cook / Illinois, José.
// RIN 2: SMITH, birth San Bernardino / California, josé.
// RIN 3: deleted, the only user of "Deleted Only".
// RIN 4: COOK, Cook (neither edited).
// RIN 5: Dupont, christening place Ohio / Ohio in levels 3 and 4, whose
// level 3 both the county and the state step change.
// RIN 6: the other Dupont.
// MRIN 1: marriage place Cook / Illinois.
std::string FixtureIndividuals() {
  return Records({IndividualHeader(), Individual({{1, 2}, {3, 4}, {7, 5}, {8, 6}, {22, 9}}),
                  Individual({{1, 3}, {7, 7}, {8, 8}, {23, 10}}), Individual({{1, 13}}, 'D'),
                  Individual({{1, 14}, {2, 5}}), Individual({{1, 17}, {12, 16}, {13, 16}}),
                  Individual({{1, 18}})});
}

std::string FixtureMarriages() { return Records({MarriageHeader(), Marriage({{2, 5}, {3, 6}})}); }

RunOptions AddTermCodesAndUsa() {
  RunOptions o;
  o.countyChoice = CountyChoice::kAddTerm;
  o.countyLevelBirthDeath = o.countyLevelBurial = PlaceLevel::kTwo;
  o.countyLevelChristening = PlaceLevel::kThree;
  o.stateChoice = StateChoice::kNamesToCodes;
  o.stateLevelBirthDeath = o.stateLevelChristening = o.stateLevelBurial = PlaceLevel::kThree;
  o.usaChoice = UsaChoice::kPut;
  return o;
}

// Worked by hand. New nodes: 1 NAME, 2 USA, 3 Smith, 4 COOK CO., 5 IL,
// 6 José, 7 San Bernardi Co., 8 CA, 9 COOK, 10 Dupont, 11 OH, 12 Ohio.
// "Cook" found the node that "COOK CO." made, so that is the text it
// became; Illinois, San Bernardino and California were edited wherever
// they were used. RIN 5's christening level 3 went "Ohio" -> "Ohio Co."
// -> "OH", one edit of one place; its level 4 kept "Ohio", so no "USA"
// went there. The merged names are all in name slots: uses, not places.
constexpr char kExpectedChanges[] =
    "VORTANELLE: what this run changed\n"
    "\n"
    "When: 2026-12-22 02:15:09\n"
    "Data directory: /db/\n"
    "Choices:\n"
    "  1 add the county term; counties in level: birth & death 2, christening 3, burial 2\n"
    "  3 state names to postal codes; states in level: birth & death 3, christening 3, "
    "burial 3\n"
    "  5 put \"USA\" in level four\n"
    "Texts are shown converted from DOS code page 437, as the name file stores them.\n"
    "Each change names up to five records to find it by in PAF: RIN for\n"
    "individuals, MRIN for marriages.\n"
    "\n"
    "Counts\n"
    "  Name records before: 19 (the header and 18 names)\n"
    "  Name records after: 13 (the header and 12 names)\n"
    "  Names before: 18\n"
    "    dropped, as no live record uses them: 4\n"
    "    merged into another name: 4\n"
    "    replaced, as the place edits changed every place that used them: 3\n"
    "    carried over into the new name file: 7\n"
    "  Names after: 12\n"
    "    carried over from the old name file: 7\n"
    "    new texts made by the place edits: 4\n"
    "    \"USA\", added for level four: 1\n"
    "  Individual records rewritten: 5\n"
    "  Marriage records rewritten: 1\n"
    "  Deleted records skipped: 1 individual, 0 marriage\n"
    "\n"
    "Place edits: 10 places changed by 6 distinct edits\n"
    "  County or parish term added: 3 places\n"
    "    shortened: \"San Bernardino\" -> \"San Bernardi Co.\": 1 place (RIN 2)\n"
    "    \"Cook\" -> \"COOK CO.\": 2 places (RIN 1; MRIN 1)\n"
    "  State name replaced by its postal code: 4 places\n"
    "    \"Illinois\" -> \"IL\": 2 places (RIN 1; MRIN 1)\n"
    "    \"California\" -> \"CA\": 1 place (RIN 2)\n"
    "    \"Ohio\" -> \"OH\": 1 place (RIN 5)\n"
    "  \"USA\" put into level four: 3 places\n"
    "    (empty) -> \"USA\": 3 places (RIN 1, 2; MRIN 1)\n"
    "\n"
    "Names that became one: 4 names merged into others\n"
    "  \"SMITH\" (1 use) and \"Smith\" (1 use), equal but for letter case, became \"Smith\" "
    "(RIN 2)\n"
    "  \"Jos\u00E9\" (1 use) and \"jos\u00E9\" (1 use), equal but for letter case, became "
    "\"Jos\u00E9\" (RIN 2)\n"
    "  \"COOK\" (1 use) and \"Cook\" (1 use), equal but for letter case, became \"COOK\" (RIN "
    "4)\n"
    "  \"Dupont\" (1 use) and \"Dupont\" (1 use), the same text, became \"Dupont\" (RIN 6)\n"
    "\n"
    "Names dropped because no live record uses them: 4\n"
    "  \"Deleted Only\"\n"
    "  \"M\u00FCller\"\n"
    "  \"Tab\\x09Name\"\n"
    "  \"Unused\"\n"
    "\n"
    "The files as they were before this run are kept in this folder,\n"
    "vortanelle-backup-20261222-021509. To put them back, run:\n"
    "  vortanelle --undo /db/\n"
    "Changes made to the database since this run are then lost.\n";

std::string ChangesOfFixtureRun(const RunSettings& settings) {
  MemoryFileSystem fs;
  fs.SetFile("/db/NAME2.DAT", FixtureNames());
  fs.SetFile("/db/INDIV2.DAT", FixtureIndividuals());
  fs.SetFile("/db/MARR2.DAT", FixtureMarriages());
  VirtualConsole console;
  TestClock clock;
  RebuildReport report;
  const RunOptions options = AddTermCodesAndUsa();
  EXPECT_TRUE(RebuildDatabase(console, fs, "/db/", options, clock, &report, settings).ok());
  EXPECT_EQ(report.newCount, 13);
  std::string text = fs.FileBytes("/db/vortanelle-backup-20261222-021509/changes.txt");
#ifdef _WIN32
  // Windows editors want CR LF; the text is the same.
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
#endif
  return text;
}

TEST(ChangeLogTest, FixtureRunGivesTheHandWorkedRecord) {
  EXPECT_EQ(ChangesOfFixtureRun(RunSettings()), kExpectedChanges);
}

// The fixture's bytes 0x81 and 0x82 are the same letters in both pages.
TEST(ChangeLogTest, TheRunsCodePageReachesTheRecord) {
  RunSettings settings;
  settings.codePage = CodePage::k850;
  std::string expected = kExpectedChanges;
  const std::string page = "code page 437";
  expected.replace(expected.find(page), page.size(), "code page 850");
  EXPECT_EQ(ChangesOfFixtureRun(settings), expected);
}

// A merge names the first five records that hold a variant whose case
// changed, each once however many of its slots hold it; of names stored
// twice alike, the records of all but the lower-numbered one.
TEST(ChangeLogTest, MergesNameTheFirstFiveRecordsOfEachChangedVariant) {
  MemoryFileSystem fs;
  fs.SetFile("/db/NAME2.DAT", OldNameFile({"Smith", "SMITH", "Ames", "Ames"}));
  std::vector<std::string> individuals = {IndividualHeader(), Individual({{1, 2}, {3, 4}})};
  for (int rin = 2; rin <= 8; ++rin) {
    individuals.push_back(Individual({{1, 3}, {2, 3}, {3, 5}, {4, 5}}));
  }
  fs.SetFile("/db/INDIV2.DAT", Records(individuals));
  fs.SetFile("/db/MARR2.DAT", Records({MarriageHeader(), Marriage({{1, 3}})}));
  VirtualConsole console;
  TestClock clock;
  RebuildReport report;
  ASSERT_TRUE(RebuildDatabase(console, fs, "/db/", RunOptions(), clock, &report).ok());
  const std::string changes = fs.FileBytes("/db/vortanelle-backup-20261222-021509/changes.txt");
  for (const char* line :
       {"    merged into another name: 2",
        // Marriage slot 1 is a place.
        "  \"SMITH\" (14 uses, 1 place) and \"Smith\" (1 use), equal but for letter case, "
        "became \"Smith\" (RIN 2, 3, 4, 5, 6)",
        "  \"Ames\" (1 use) and \"Ames\" (14 uses), the same text, became \"Ames\" (RIN 2, 3, 4, "
        "5, 6)"}) {
    EXPECT_NE(changes.find(std::string(line) + TextLineEnd()), std::string::npos) << line << "\n"
                                                                                  << changes;
  }
}

// An old root of another text goes into the new root "NAME" all the same,
// so the old name that reads as "NAME" merges with it: its uses are shown.
TEST(ChangeLogTest, AnOldRootOfAnotherTextMergesWithTheNameThatReadsAsTheRoot) {
  MemoryFileSystem fs;
  std::string names = OldNameFile({"name", "Smith"});
  names.replace(kNameNodeSize + kNodeTextOffset, 4, "Zed ");
  fs.SetFile("/db/NAME2.DAT", names);
  fs.SetFile("/db/INDIV2.DAT",
             Records({IndividualHeader(), Individual({{1, 2}, {2, 3}}), Individual({{1, 2}})}));
  fs.SetFile("/db/MARR2.DAT", Records({MarriageHeader()}));
  VirtualConsole console;
  TestClock clock;
  RebuildReport report;
  ASSERT_TRUE(RebuildDatabase(console, fs, "/db/", RunOptions(), clock, &report).ok());
  const std::string changes = fs.FileBytes("/db/vortanelle-backup-20261222-021509/changes.txt");
  for (const char* part :
       {"    merged into another name: 1", "\"Zed\" (0 uses) and \"name\" (2 uses)",
        "became \"NAME\" (RIN 1, 2)"}) {
    EXPECT_NE(changes.find(part), std::string::npos) << part << "\n" << changes;
  }
}

}  // namespace
}  // namespace vortanelle

namespace vortanelle {
namespace {

using namespace std::string_literals;

// A place with a slot's edits, noted as the passes note it: the tallies
// are found for the slot, then the place counts on each.
void NotePlace(ChangeLog& log, const SlotEdits& slot, std::string_view stored, RecordRef where) {
  const EditTallies found = log.TalliesFor(slot, stored);
  for (int i = 0; i < found.count; ++i) found.tallies[i]->Note(where);
}

// One slot's steps as the edits hand them over, and what the record then
// lists: one edit for the slot, from its old text to the node's text,
// under the kind of the last step, counted once; a node that holds less
// than the edits gave marks the edit as cut.
TEST(ChangeLogTest, SlotEditsAreListedAsTheNodeHoldsThem) {
  ChangeLog log;
  SlotEdits chained;
  ASSERT_TRUE(chained.Add(EditKind::kCountyTermDeleted, MakeNameField("Washington Co."),
                          MakeNameField("Washington"), false));
  ASSERT_TRUE(
      chained.Add(EditKind::kStateToCode, MakeNameField("Washington"), MakeNameField("WA"), false));
  NotePlace(log, chained, "Wa", {'I', 7});

  SlotEdits long_name;
  ASSERT_TRUE(
      long_name.Add(EditKind::kCodeToState, MakeNameField("DC"), "District of Columbia\0"s, false));
  NotePlace(log, long_name, "District of Colu", {'M', 3});
  NotePlace(log, long_name, "District of Colu", {'M', 3});  // the same marriage again

  SlotEdits unchanged;
  EXPECT_TRUE(
      unchanged.Add(EditKind::kStateToCode, MakeNameField("Ohio"), MakeNameField("Ohio"), false));
  EXPECT_EQ(unchanged.count, 0);

  using Key = std::tuple<EditKind, std::string, std::string>;
  ASSERT_EQ(log.edits.size(), 2u);
  const EditTally& code = log.edits.at(Key{EditKind::kStateToCode, "Washington Co.", "Wa"});
  EXPECT_EQ(code.places, 1);
  EXPECT_FALSE(code.shortened);
  EXPECT_EQ(code.examples.count, 1);
  EXPECT_EQ(code.examples.refs[0], (RecordRef{'I', 7}));
  const EditTally& state = log.edits.at(Key{EditKind::kCodeToState, "DC", "District of Colu"});
  EXPECT_EQ(state.places, 2);
  EXPECT_TRUE(state.shortened);
  EXPECT_EQ(state.examples.count, 1);
}

// The counts that the list of backup folders shows are read back from the
// record as it was written, with either line end, each under its own
// label; a record without them states none.
TEST(ChangeLogTest, TheListedCountsReadBackAsWritten) {
  ChangeLog log;
  log.oldNameRecords = 249;
  log.newNameRecords = 205;
  log.individualsRewritten = 120;
  log.marriagesRewritten = 40;
  log.names.before = 248;
  log.names.after = 204;
  for (const char* line_end : {"\n", "\r\n"}) {
    ChangeLogContext context;
    context.lineEnd = line_end;
    const RecordedCounts counts = ReadRecordedCounts(FormatChangeLog(log, context));
    EXPECT_TRUE(counts.complete());
    EXPECT_EQ(counts.nameRecordsBefore, 249);
    EXPECT_EQ(counts.nameRecordsAfter, 205);
    EXPECT_EQ(counts.individualsRewritten, 120);
    EXPECT_EQ(counts.marriagesRewritten, 40);
  }
  EXPECT_FALSE(ReadRecordedCounts("VORTANELLE\nCounts\n").complete());
  // A record someone else wrote into the folder: no count from a sign or
  // from more digits than the number holds.
  EXPECT_EQ(ReadRecordedCounts("  Name records before: -3\n").nameRecordsBefore, -1);
  EXPECT_EQ(ReadRecordedCounts("  Name records before: 99999999999999999999\n").nameRecordsBefore,
            -1);
  // Nor from digits that run on into other text; a number ends at the
  // end of its line, of the text, or at the words after it.
  const struct {
    const char* line;
    int64_t count;
  } numbers[] = {
      {"  Name records before: 12abc\n", -1}, {"  Name records before: 12,5\n", -1},
      {"  Name records before: 0x1F\n", -1},  {"  Name records before: 12\r\n", 12},
      {"  Name records before: 12", 12},      {"  Name records before: 12 (the header)\n", 12},
  };
  for (const auto& number : numbers) {
    EXPECT_EQ(ReadRecordedCounts(number.line).nameRecordsBefore, number.count) << number.line;
  }
}

// A slot holds kMostEditSteps steps; one more that changed the text is
// refused, so that the caller fails rather than the record of changes
// losing it, while one that changed nothing needs no room.
TEST(ChangeLogTest, AStepBeyondTheLimitIsRefused) {
  SlotEdits slot;
  std::string text = "Ada";
  for (int i = 0; i < kMostEditSteps; ++i) {
    const std::string next = text + "+";
    ASSERT_TRUE(
        slot.Add(EditKind::kCountyTermAdded, MakeNameField(text), MakeNameField(next), false));
    text = next;
  }
  EXPECT_TRUE(slot.Add(EditKind::kStateToCode, MakeNameField(text), MakeNameField(text), false));
  EXPECT_FALSE(slot.Add(EditKind::kStateToCode, MakeNameField(text), MakeNameField("ID"), false));
  ASSERT_EQ(slot.count, kMostEditSteps);
  EXPECT_EQ(TextBeforeNul(slot.steps[kMostEditSteps - 1].after), text);
}

// The same record of changes shown for either code page: only the bytes
// where the pages differ read differently.
TEST(ChangeLogTest, TextsAreShownInTheChosenCodePage) {
  ChangeLog log;
  log.names.dropped = 1;
  log.droppedNames = {
      "\x9B"
      "stergaard \x9D"};
  ChangeLogContext context;
  const std::string line437 = "  \"\u00A2stergaard \u00A5\"\n";
  const std::string line850 = "  \"\u00F8stergaard \u00D8\"\n";
  std::string as437 = FormatChangeLog(log, context);
  context.codePage = CodePage::k850;
  std::string as850 = FormatChangeLog(log, context);
  EXPECT_NE(as437.find(line437), std::string::npos) << as437;
  EXPECT_EQ(as437.find(line850), std::string::npos);
  EXPECT_NE(as850.find(line850), std::string::npos) << as850;
  EXPECT_NE(as850.find("converted from DOS code page 850"), std::string::npos);
}

// The dropped names are listed with letter case ignored first and byte
// order after, a leading part before the longer name and bytes above 127
// by their value.
TEST(ChangeLogTest, DroppedNamesAreSortedCaseIgnoredFirst) {
  const std::vector<std::string> texts = {"smith",
                                          "Adams",
                                          "SMITH",
                                          "adams",
                                          "Zed",
                                          "\x8E"
                                          "Ab",
                                          "Abcdefghijklmnop",
                                          "a",
                                          "Ab",
                                          "A B",
                                          "AB"};
  // The class, which the fixture's function of that name hides.
  class OldNameFile names(OldNameFile(texts), "NAME2.DAT", static_cast<int64_t>(texts.size()) + 2);
  const std::vector<uint8_t> used(texts.size() + 2, 0);
  ChangeLog log;
  log.SettleNames(names, used, NameTree(/*with_usa=*/false), /*with_usa=*/false);
  const std::vector<std::string> sorted = {"a",
                                           "A B",
                                           "AB",
                                           "Ab",
                                           "Abcdefghijklmnop",
                                           "Adams",
                                           "adams",
                                           "SMITH",
                                           "smith",
                                           "Zed",
                                           "\x8E"
                                           "Ab"};
  EXPECT_EQ(log.droppedNames, sorted);
}

}  // namespace
}  // namespace vortanelle

namespace vortanelle {
namespace {

// The examples of merged names may come in any order of their records;
// each record's own stay in the order they came.
TEST(ChangeLogTest, MergeExamplesComeFromTheirOwnRecordInAnyOrder) {
  const std::vector<std::string> texts = {"Smith", "SMITH", "Cook", "COOK"};
  class OldNameFile names(OldNameFile(texts), "NAME2.DAT", static_cast<int64_t>(texts.size()) + 2);
  NameTree tree(/*with_usa=*/false);
  int32_t smith = 0, cook = 0;
  ASSERT_TRUE(tree.InsertName(MakeNameField("Smith"), &smith).ok());
  ASSERT_TRUE(tree.InsertName(MakeNameField("COOK"), &cook).ok());
  ChangeLog log;
  log.kept.resize(6);
  log.kept[2].node = log.kept[3].node = static_cast<uint16_t>(smith);
  log.kept[4].node = log.kept[5].node = static_cast<uint16_t>(cook);
  log.keptExamples = {{5, {'I', 8}}, {3, {'I', 5}}, {4, {'I', 2}}, {2, {'I', 4}},
                      {3, {'M', 1}}, {5, {'I', 3}}, {3, {'M', 1}}};
  const std::vector<uint8_t> used(6, 1);
  log.SettleNames(names, used, tree, /*with_usa=*/false);
  ASSERT_EQ(log.merges.size(), 2u);
  // Smith's node: only SMITH changed its case. Cook's: Cook did.
  const Examples& of_smith = log.merges[0].examples;
  ASSERT_EQ(of_smith.count, 2);
  EXPECT_EQ(of_smith.refs[0], (RecordRef{'I', 5}));
  EXPECT_EQ(of_smith.refs[1], (RecordRef{'M', 1}));
  const Examples& of_cook = log.merges[1].examples;
  ASSERT_EQ(of_cook.count, 1);
  EXPECT_EQ(of_cook.refs[0], (RecordRef{'I', 2}));
  EXPECT_EQ(log.names.merged, 2);
}

}  // namespace
}  // namespace vortanelle
