#include "paf/database_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "paf/name_tree.h"
#include "support/paf_fixture.h"

namespace vortanelle {
namespace {

// Cook, Ann, Smith arrive in this order: NAME's left child Cook, whose
// left child is Ann; Smith to the right of NAME.
std::string SoundFile() {
  NameTree tree(false);
  int32_t record = 0;
  for (const char* name : {"Cook", "Ann", "Smith"}) {
    EXPECT_TRUE(tree.InsertName(MakeNameField(name), &record).ok());
  }
  tree.WriteTreeHeader();
  return tree.bytes();
}

void SetByte(std::string& file, int record, int offset, char value) {
  file[record * 21 + offset] = value;
}

TEST(DatabaseCheckTest, SoundFilesPass) {
  EXPECT_TRUE(CheckNameFile(SoundFile(), "NAME2.TMP").ok());
  // A chain as long as the file, as sorted names give it.
  NameTree chain(true);
  int32_t record = 0;
  for (int i = 0; i < 60000; ++i) {
    std::string text = "Z" + std::to_string(100000 + i);
    ASSERT_TRUE(chain.InsertName(MakeNameField(text), &record).ok());
  }
  chain.WriteTreeHeader();
  EXPECT_TRUE(CheckNameFile(chain.bytes(), "NAME2.TMP").ok());
}

TEST(DatabaseCheckTest, DamagedTreesAreCaught) {
  struct Case {
    std::string name;
    std::function<void(std::string&)> damage;
  };
  const std::vector<Case> cases = {
      {"header off by one", [](std::string& f) { f[1] = '5'; }},
      {"link past the end", [](std::string& f) { SetByte(f, 3, 19, 9); }},
      {"cycle back to the root", [](std::string& f) { SetByte(f, 3, 0, 1); }},
      {"node cut off", [](std::string& f) { SetByte(f, 1, 19, 0); }},
      {"node reached twice", [](std::string& f) { SetByte(f, 3, 19, 4); }},
      {"children swapped",
       [](std::string& f) {
         SetByte(f, 1, 0, 4);
         SetByte(f, 1, 19, 2);
       }},
      {"text out of order", [](std::string& f) { SetByte(f, 3, 2, 'Z'); }},
      {"17th position used", [](std::string& f) { SetByte(f, 2, 18, 'x'); }},
      {"partial record", [](std::string& f) { f += "xyz"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = SoundFile();
    c.damage(file);
    Status s = CheckNameFile(file, "NAME2.TMP");
    EXPECT_EQ(s.code(), kSelfCheck);
    EXPECT_EQ(s.file(), "NAME2.TMP");
  }
}

void SetText(std::string& file, int record, std::string_view text) {
  std::string field(17, '\0');
  field.replace(0, text.size(), text);
  file.replace(record * 21 + 2, 17, field);
}

// The walk compares texts as a lookup in the stored tree does: the 17
// bytes as stored, a to z upper-cased, by unsigned byte value; a rebuilt
// file may hold no two equal, a found one may hold equal texts side by
// side. Ann (record 3) comes just before Cook (record 2).
TEST(DatabaseCheckTest, TextsAreComparedAsALookupComparesThem) {
  struct Case {
    std::string name;
    std::string text;  // of record 3
    NameFileOrigin origin;
    std::string finding;  // the out-of-order finding, or empty for none
  };
  using namespace std::string_literals;
  const std::vector<Case> cases = {
      {"rebuilt, equal but for case", "cook", NameFileOrigin::kRebuilt,
       "its text \"Cook\" sorts equal to \"cook\" of record 3, which comes before it in the tree"},
      {"rebuilt, trailing blanks kept", "COOK  ", NameFileOrigin::kRebuilt,
       "its text \"Cook\" sorts below \"COOK  \" of record 3, which comes before it in the "
       "tree"},
      {"found, equal but for case", "cook", NameFileOrigin::kFound, ""},
      // A blank sorts above the NUL that ends "Cook": a lookup of the one
      // would not find the other where it stands.
      {"found, blanks where the other ends", "COOK  ", NameFileOrigin::kFound,
       "its text \"Cook\" sorts below \"COOK  \" of record 3, which comes before it in the "
       "tree"},
      {"found, below by the bytes after the end", "Cook\0zz"s, NameFileOrigin::kFound,
       "its text \"Cook\" sorts below \"Cook\\x00zz\" of record 3, which comes before it in "
       "the tree"},
      {"found, a control character below the end", "Coo\x01"s, NameFileOrigin::kFound, ""},
      {"found, above its successor", "Cooks", NameFileOrigin::kFound,
       "its text \"Cook\" sorts below \"Cooks\" of record 3, which comes before it in the tree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = SoundFile();
    SetText(file, 3, c.text);
    Findings findings;
    CheckNameTree(file, "NAME2.DAT", c.origin, &findings);
    if (c.finding.empty()) {
      EXPECT_EQ(findings.problems(), 0);
      continue;
    }
    ASSERT_EQ(findings.count(FindingKind::kOutOfOrder), 1);
    EXPECT_EQ(findings.kept().back().record, 2);
    EXPECT_EQ(findings.kept().back().what, c.finding);
  }
}

TEST(DatabaseCheckTest, SlotsMustPointIntoTheNames) {
  const std::string people =
      Records({IndividualHeader(), Individual({{24, 4}}), Individual({{1, 9}}, 'D')});
  EXPECT_TRUE(CheckRecordSlots(people, 92, 0, 5, "INDIV2.TMP").ok());
  Status s = CheckRecordSlots(people, 92, 0, 4, "INDIV2.TMP");
  EXPECT_EQ(s.code(), kSelfCheck);
  EXPECT_EQ(s.record(), 1);
  // Record numbers count from the block's first record.
  EXPECT_EQ(CheckRecordSlots(Individual({{6, 7}}), 92, 40, 5, "INDIV2.TMP").record(), 40);
  const std::string marriages = Records({MarriageHeader(), Marriage({{5, 3}})});
  EXPECT_TRUE(CheckRecordSlots(marriages, 28, 0, 4, "MARR2.TMP").ok());
  EXPECT_EQ(CheckRecordSlots(marriages, 28, 0, 3, "MARR2.TMP").code(), kSelfCheck);
}

}  // namespace
}  // namespace vortanelle
