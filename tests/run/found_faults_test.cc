// Faults of --check, the first look of a rebuild and changes.txt found by
// holding them against a model of the file layouts, one row each: the
// database, and the lines that --check, the batch form's standard error
// and the changes.txt it keeps must (or must not) hold.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "files/memory_file_system.h"
#include "paf/name_tree.h"
#include "run/check_database.h"
#include "support/fixed_time.h"
#include "support/paf_fixture.h"
#include "support/run_choices.h"
#include "support/test_directory.h"

namespace vortanelle {
namespace {

using namespace std::string_literals;

enum class Source { kCheck, kBatchError, kChanges };

struct Expect {
  Source source;
  std::string text;
  bool present = true;
};

struct Row {
  std::string name;
  std::function<void(MemoryFileSystem&)> database;
  std::vector<std::string> options;  // of the batch form
  int batch_status;
  std::vector<Expect> expects;
};

// A node as PAF leaves it: the 17 text bytes exactly as given.
std::string RawNode(int left, const std::string& text17, int right) {
  std::string node = Node(left, "", right);
  node.replace(2, 17, text17);
  return node;
}

std::string Blanked(const std::string& text) {
  std::string padded = text;
  padded.resize(17, ' ');
  return padded;
}

std::string Nulled(const std::string& text) {
  std::string padded = text;
  padded.resize(17, '\0');
  return padded;
}

// A name file of the nodes after the header and the root NAME, whose
// links are given.
std::string NameFile(int root_left, int root_right, const std::vector<std::string>& nodes) {
  std::string file = TreeHeaderBytes(static_cast<int32_t>(nodes.size()) + 2);
  file += RawNode(root_left, Nulled("NAME"), root_right);
  for (const std::string& node : nodes) file += node;
  return file;
}

void SetFiles(MemoryFileSystem& fs, const std::string& names, const std::string& individuals,
              const std::string& marriages = Records({MarriageHeader()})) {
  fs.SetFile(Db("NAME2.DAT"), names);
  fs.SetFile(Db("INDIV2.DAT"), individuals);
  fs.SetFile(Db("MARR2.DAT"), marriages);
}

std::vector<Row> Rows() {
  return {
      {"1: blank-padded texts beside bytes after the end and below the blank",
       [](MemoryFileSystem& fs) {
         // In order as stored: "\x01lead", 17 blanks, "Jacob\0czxzc",
         // "Jacob" and blanks, NAME.
         SetFiles(
             fs,
             NameFile(2, 0,
                      {RawNode(3, Blanked("Jacob"), 0), RawNode(4, Blanked("Jacob\0czxzc"s), 0),
                       RawNode(0, Blanked("\x01lead"), 5), RawNode(0, Blanked(""), 0)}),
             Records({IndividualHeader(), Individual({{1, 2}, {2, 3}, {3, 4}, {4, 5}})}));
       },
       {},
       0,
       {{Source::kCheck, "No problem found in "s + kDb + ": 5 names, 1 individual, 0 marriages."},
        {Source::kCheck, "sorts below", false}}},
      {"2: a text with bytes after its end above its right child",
       [](MemoryFileSystem& fs) {
         SetFiles(
             fs,
             NameFile(2, 0, {RawNode(0, Nulled("Ames\0junk"s), 3), RawNode(0, Nulled("Ames"), 0)}),
             Records({IndividualHeader(), Individual({{1, 2}, {2, 3}})}));
       },
       {},
       0,
       {{Source::kCheck,
         "NAME2.DAT record 3: its text \"Ames\" sorts below \"Ames\\x00junk\" of record 2, which "
         "comes before it in the tree"}}},
      {"3: a subtree the root does not reach, with a link out of range and a loop",
       [](MemoryFileSystem& fs) {
         SetFiles(fs,
                  NameFile(0, 0,
                           {RawNode(3, Nulled("A"), 0), RawNode(4, Nulled("B"), 60000),
                            RawNode(0, Nulled("C"), 3)}),
                  Records({IndividualHeader(), Individual({{1, 2}})}));
       },
       {},
       1,
       {{Source::kCheck,
         "NAME2.DAT record 3: the right link names record 60000, past the end (5 records)"},
        {Source::kCheck,
         "NAME2.DAT record 3: a link leads to it again: the links loop or two of them share it "
         "(records 2 and 4)"},
        {Source::kBatchError,
         "NAME2.DAT record 3: the right link names record 60000, past the end (5 records)"}}},
      {"4: names that become one for each of the four reasons",
       [](MemoryFileSystem& fs) {
         SetFiles(fs,
                  OldNameFile({"Dupont", "Dupont", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP",
                               "Ames\0junk"s, "Ames", "Cook", "COOK"}),
                  Records({IndividualHeader(), Individual({{1, 2}, {2, 3}, {3, 4}, {4, 5}}),
                           Individual({{1, 6}, {2, 7}, {3, 8}, {4, 9}})}));
       },
       {},
       0,
       {{Source::kCheck, "\"Dupont\" and record 2 \"Dupont\" are the same text"},
        {Source::kCheck,
         "\"ABCDEFGHIJKLMNOP\" and record 4 \"ABCDEFGHIJKLMNOPQ\" are equal once cut to 16 "
         "characters"},
        {Source::kCheck,
         "\"Ames\" and record 6 \"Ames\\x00junk\" are equal once the bytes after the end are "
         "dropped"},
        {Source::kCheck, "\"COOK\" and record 8 \"Cook\" are equal but for letter case"},
        {Source::kCheck, "differ only in letter case", false},
        {Source::kChanges, ", the same text, became \"Dupont\""},
        {Source::kChanges, ", equal once cut to 16 characters, became \"ABCDEFGHIJKLMNOP\""},
        {Source::kChanges,
         "\"Ames\" (1 use) and \"Ames\\x00junk\" (1 use), equal once the bytes after the end "
         "are dropped, became \"Ames\""},
        {Source::kChanges, ", equal but for letter case, became \"Cook\""}}},
      {"5: a county and a state edit of one place",
       [](MemoryFileSystem& fs) {
         SetFiles(fs, OldNameFile({"T", "Prince", "Ohio"}),
                  Records({IndividualHeader(), Individual({{6, 2}, {7, 3}, {8, 4}, {9, 4}})}));
       },
       {"--county", "add", "--county-levels", "333", "--state", "codes", "--state-levels", "333"},
       0,
       {{Source::kChanges, "Place edits: 1 place changed by 1 distinct edit\n"},
        {Source::kChanges, "    \"Ohio\" -> \"OH\": 1 place (RIN 1)\n"},
        {Source::kChanges, "Ohio Co.", false}}},
      {"6: 400 random bytes in the name file",
       [](MemoryFileSystem& fs) {
         std::vector<std::string> texts;
         for (int i = 0; i < 40; ++i) texts.push_back("Name" + std::to_string(i));
         std::string names = OldNameFile(texts);
         std::mt19937 random(6);
         for (size_t at = 100; at < 500; ++at) names[at] = static_cast<char>(random());
         Slots slots;
         for (int k = 1; k <= 24; ++k) slots.push_back({k, k + 1});
         SetFiles(fs, names, Records({IndividualHeader(), Individual(slots)}));
       },
       {},
       1,
       {{Source::kBatchError, "NAME2.DAT record 5: the "},
        {Source::kBatchError, "--force rebuilds anyway. No file was changed.\n"}}},
      {"7: names merged in name slots and in place slots",
       [](MemoryFileSystem& fs) {
         SetFiles(fs, OldNameFile({"Smith", "SMITH", "Cook", "COOK"}),
                  Records({IndividualHeader(), Individual({{1, 2}, {6, 4}}),
                           Individual({{1, 3}, {2, 3}, {3, 3}, {22, 3}, {23, 3}, {24, 3}}),
                           Individual({{10, 5}})}));
       },
       {},
       0,
       {{Source::kChanges, "  \"SMITH\" (6 uses) and \"Smith\" (1 use), equal but for letter case"},
        {Source::kChanges,
         "  \"COOK\" (1 place) and \"Cook\" (1 place), equal but for letter case"},
        {Source::kChanges, "SMITH\" (6 places)", false}}},
      {"8: \"USA\" put into an empty level four beside an old \"USA\"",
       [](MemoryFileSystem& fs) {
         SetFiles(fs, OldNameFile({"Ohio", "USA"}),
                  Records({IndividualHeader(), Individual({{8, 2}}), Individual({{9, 3}})}));
       },
       {"--usa", "add"},
       0,
       {{Source::kChanges, "    (empty) -> \"USA\": 1 place (RIN 1)\n"},
        {Source::kChanges, "    \"USA\" for level four: the old name, counted as carried over\n"},
        {Source::kChanges, "added for level four: 0", false},
        {Source::kChanges, "\"\" -> ", false}}},
      {"9: links past the end far into a long name file, which ends in part of a record",
       [](MemoryFileSystem& fs) {
         // Records 4095 and 4096 meet where a block of 4096 records ends.
         std::vector<std::string> nodes;
         for (int record = 2; record < 5002; ++record) {
           const int right = record == 4095 ? 9001 : record == 4500 ? 5002 : 0;
           nodes.push_back(Node(record == 4096 ? 9002 : 0, "N" + std::to_string(record), right));
         }
         SetFiles(fs, NameFile(0, 0, nodes) + "12345",
                  Records({IndividualHeader(), Individual({{1, 2}})}));
       },
       {},
       1,
       {{Source::kBatchError,
         "NAME2.DAT record 5002: 5 bytes after the last whole record\n"
         "NAME2.DAT record 4095: the right link names record 9001, past the end (5002 records)\n"
         "NAME2.DAT record 4096: the left link names record 9002, past the end (5002 records)\n"
         "NAME2.DAT record 4500: the right link names record 5002, past the end (5002 records)\n"},
        {Source::kBatchError, "4 problems found"},
        {Source::kCheck, "NAME2.DAT record 4096: the left link names record 9002"}}},
  };
}

TEST(FoundFaultsTest, EachCaseGivesItsResult) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    MemoryFileSystem fs;
    row.database(fs);
    const CheckResult check = CheckDatabase(fs, kTypedDb, CodePage::k437);
    CapturedBatchOutput out;
    EXPECT_EQ(RunBatchWith(fs, row.options, out), row.batch_status) << out.err;
    const std::string changes_path = Db(std::string(kFixedBackupFolder) + "/changes.txt");
    const std::string changes = fs.HasFile(changes_path) ? fs.FileBytes(changes_path) : "";
    for (const Expect& expect : row.expects) {
      const std::string& text = expect.source == Source::kCheck        ? check.report
                                : expect.source == Source::kBatchError ? out.err
                                                                       : changes;
      EXPECT_EQ(text.find(expect.text) != std::string::npos, expect.present)
          << (expect.present ? "missing: " : "unwanted: ") << expect.text << "\nin:\n"
          << text;
    }
  }
}

}  // namespace
}  // namespace vortanelle
