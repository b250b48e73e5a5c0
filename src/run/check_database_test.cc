#include "run/check_database.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "commit/work_files.h"
#include "files/memory_file_system.h"
#include "paf/name_tree.h"
#include "support/paf_fixture.h"
#include "support/test_directory.h"

namespace vortanelle {
namespace {

using namespace std::string_literals;

// Names arrive Cook, Ann, Smith, Baker: NAME's left child is Cook (2),
// whose left child is Ann (3), whose right child is Baker (5); Smith (4)
// is NAME's right child. Every name is used.
struct Database {
  std::string names, individuals, marriages;

  // Gives a name file of 6 records: the header, the root NAME and four names. Slots are written as
  // {slot, name record}: individual 1 uses Cook and Ann, individual 2 Smith and Baker, the
  // marriage Cook again. Were one name left unused, the sound database would no longer give an
  // empty report.
  Database() {
    NameTree tree(false);
    int32_t record = 0;
    for (const char* name : {"Cook", "Ann", "Smith", "Baker"}) {
      EXPECT_TRUE(tree.InsertName(MakeNameField(name), &record).ok());
    }
    // Comes after the last insert, as the header counts the records that follow it, here 5.
    tree.WriteTreeHeader();
    names = tree.bytes();
    individuals =
        Records({IndividualHeader(), Individual({{1, 2}, {2, 3}}), Individual({{1, 4}, {24, 5}})});
    marriages = Records({MarriageHeader(), Marriage({{2, 2}})});
  }

  // A node is 21 bytes: left link at offset 0, text at 2 to 18, right link at 19. Links are two
  // bytes, low byte first, so 900 is stored as 0x84 0x03, and the right link of record 4 lies at
  // bytes 103 and 104.
  void SetLink(int record, int offset, int value) {
    names[record * 21 + offset] = static_cast<char>(value & 0xFF);
    names[record * 21 + offset + 1] = static_cast<char>(value >> 8);
  }
  // Filling with zeros to exactly 17 bytes wipes the old text and keeps the file's length, so
  // later records stay where they are. A text of 17 characters leaves no room for a closing zero.
  void SetText(int record, const std::string& text) {
    std::string padded = text;
    padded.resize(17, '\0');
    names.replace(record * 21 + 2, 17, padded);
  }
};

struct Checked {
  CheckResult result;
  bool unchanged = false;
};

// `extra` changes the file system after the three files are in place, so it can also remove one of
// them.
Checked CheckInMemory(const Database& db,
                      const std::function<void(MemoryFileSystem&)>& extra = {}) {
  MemoryFileSystem fs;
  fs.SetFile(Db("NAME2.DAT"), db.names);
  fs.SetFile(Db("INDIV2.DAT"), db.individuals);
  fs.SetFile(Db("MARR2.DAT"), db.marriages);
  if (extra) extra(fs);
  // Taken after `extra`, so that only what the check itself does could make the snapshots differ.
  auto before = fs.Snapshot();
  Checked checked{CheckDatabase(fs, kTypedDb, CodePage::k437)};
  checked.unchanged = fs.Snapshot() == before;
  return checked;
}

// A sound database gets one line, which says what was checked.
TEST(CheckDatabaseTest, SoundDatabaseGetsItsOneLine) {
  Checked c = CheckInMemory(Database());
  EXPECT_EQ(c.result.status, 0);
  EXPECT_EQ(c.result.report,
            std::string("No problem found in ") + kDb + ": 5 names, 2 individuals, 1 marriage.\n");
  EXPECT_EQ(c.result.error, "");
  EXPECT_TRUE(c.unchanged);

  // Deleted records and record 0 are not PAF's live records: their slots
  // may hold anything.
  Database odd;
  odd.individuals = Records({Individual({{1, 900}}), Individual({{1, 2}, {2, 3}}),
                             Individual({{1, 4}, {24, 5}}), Individual({{3, 700}}, 'D')});
  odd.marriages = Records({Marriage({{1, 800}}), Marriage({{2, 2}})});
  c = CheckInMemory(odd);
  EXPECT_EQ(c.result.status, 0);
  EXPECT_EQ(c.result.report,
            std::string("No problem found in ") + kDb + ": 5 names, 2 individuals, 1 marriage.\n");
}

// Each kind of damage, alone, and the lines that must report it.
TEST(CheckDatabaseTest, EachKindOfDamageIsReported) {
  struct Case {
    std::string name;
    std::function<void(Database&)> damage;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"header off by some",
       [](Database& d) { d.names[1] = '9'; },
       {"NAME2.DAT record 0: the header counts 9 records after it, the file holds 5"}},
      {"header without a count",
       [](Database& d) { d.names.replace(0, 21, std::string(21, ' ')); },
       {"NAME2.DAT record 0: the header holds no record count, the file holds 5"}},
      {"partial name record",
       [](Database& d) { d.names += "xyz"; },
       {"NAME2.DAT record 6: 3 bytes after the last whole record"}},
      {"partial individual",
       [](Database& d) { d.individuals += "ab"; },
       {"INDIV2.DAT record 3: 2 bytes after the last whole record"}},
      {"partial marriage",
       [](Database& d) { d.marriages += "a"; },
       {"MARR2.DAT record 2: 1 bytes after the last whole record"}},
      {"left link past the end",
       [](Database& d) { d.SetLink(2, 0, 900); },
       {"NAME2.DAT record 2: the left link names record 900, past the end (6 records)",
        "NAME2.DAT record 3: no link from the root reaches it",
        "NAME2.DAT record 5: no link from the root reaches it"}},
      {"right link past the end",
       [](Database& d) { d.SetLink(4, 19, 6); },
       {"NAME2.DAT record 4: the right link names record 6, past the end (6 records)"}},
      {"cycle back to an ancestor",
       [](Database& d) { d.SetLink(5, 0, 2); },
       {"NAME2.DAT record 2: a link leads to it again: the links loop or two of them share it"}},
      {"cycle of a node to itself",
       [](Database& d) { d.SetLink(4, 19, 4); },
       {"NAME2.DAT record 4: a link leads to it again"}},
      {"two links share a node",
       [](Database& d) { d.SetLink(4, 0, 5); },
       {"NAME2.DAT record 5: a link leads to it again"}},
      {"unreachable node",
       [](Database& d) { d.SetLink(1, 19, 0); },
       {"NAME2.DAT record 4: no link from the root reaches it"}},
      {"text out of order",
       [](Database& d) { d.SetText(4, "Able"); },
       {"NAME2.DAT record 4: its text \"Able\" sorts below \"NAME\" of record 1, which comes "
        "before it in the tree"}},
      {"children swapped",
       [](Database& d) {
         d.SetLink(1, 0, 4);
         d.SetLink(1, 19, 2);
       },
       {"NAME2.DAT record 1: its text \"NAME\" sorts below \"Smith\" of record 4",
        "NAME2.DAT record 3: its text \"Ann\" sorts below \"NAME\" of record 1"}},
      {"individual slot past the end",
       [](Database& d) {
         d.individuals = Records({IndividualHeader(), Individual({{1, 2}, {2, 3}, {3, 6}}),
                                  Individual({{1, 4}, {24, 5}})});
       },
       {"INDIV2.DAT record 1: slot 3 names name record 6, past the end of the name file (6 "
        "records)"}},
      {"marriage slot past the end",
       [](Database& d) {
         d.marriages = Records({MarriageHeader(), Marriage({{2, 2}, {5, 65535}})});
       },
       {"MARR2.DAT record 1: slot 5 names name record 65535, past the end of the name file (6 "
        "records)"}},
      {"name file without a root",
       [](Database& d) { d.names.resize(21); },
       {"NAME2.DAT record 1: the file ends before the root record 1",
        "INDIV2.DAT record 1: slot 1 names name record 2, past the end of the name file (1 "
        "records)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Database db;
    c.damage(db);
    Checked checked = CheckInMemory(db);
    EXPECT_EQ(checked.result.status, kProblemsFound);
    EXPECT_TRUE(checked.unchanged);
    for (const std::string& line : c.lines) {
      EXPECT_NE(checked.result.report.find(line), std::string::npos)
          << "missing: " << line << "\nreport:\n"
          << checked.result.report;
    }
    EXPECT_NE(checked.result.report.find(" found. No file was changed.\n"), std::string::npos);
  }
}

// The damage of the table above inside a subtree that the root does not
// reach, as the root's link to it is cut: each record's links are
// checked whether the root reaches it or not. The order of a subtree no
// lookup enters is not judged.
TEST(CheckDatabaseTest, DamageWhereTheRootDoesNotReachIsReported) {
  struct Case {
    std::string name;
    std::function<void(Database&)> damage;
    int cut;  // the root's link that is cut: 0 left (records 2, 3, 5), 19 right (record 4)
    std::vector<std::string> lines;
    std::string absent;  // a line that must not be there
  };
  const std::vector<Case> cases = {
      {"left link past the end",
       [](Database& d) { d.SetLink(2, 0, 900); },
       0,
       {"NAME2.DAT record 2: the left link names record 900, past the end (6 records)",
        "NAME2.DAT record 2: no link from the root reaches it",
        "NAME2.DAT record 5: no link from the root reaches it"},
       ""},
      {"right link past the end",
       [](Database& d) { d.SetLink(4, 19, 60000); },
       19,
       {"NAME2.DAT record 4: the right link names record 60000, past the end (6 records)",
        "NAME2.DAT record 4: no link from the root reaches it"},
       ""},
      {"a loop of three",
       [](Database& d) { d.SetLink(5, 0, 2); },
       0,
       {"NAME2.DAT record 2: a link leads to it again: the links loop through record 5, and no "
        "link from outside the loop reaches it",
        "NAME2.DAT record 3: no link from the root reaches it"},
       ""},
      {"a loop of a node to itself",
       [](Database& d) { d.SetLink(4, 19, 4); },
       19,
       {"NAME2.DAT record 4: a link leads to it again: the links loop through record 4"},
       ""},
      {"a loop with a record hanging from it",
       [](Database& d) {
         d.SetLink(3, 0, 2);  // 2 -> 3 -> 2, and 5 below 3
       },
       0,
       {"NAME2.DAT record 2: a link leads to it again: the links loop through record 3",
        "NAME2.DAT record 5: no link from the root reaches it"},
       "NAME2.DAT record 5: a link leads to it again"},
      // Record 4, which the root reaches, keeps record 5: a stray link
      // from the cut-off part takes nothing from the tree.
      {"two links share a node",
       [](Database& d) { d.SetLink(4, 0, 5); },
       0,
       {"NAME2.DAT record 5: a link leads to it again: the links loop or two of them share it "
        "(records 4 and 3)"},
       "NAME2.DAT record 5: no link from the root reaches it"},
      {"a link to the root",
       [](Database& d) { d.SetLink(5, 19, 1); },
       0,
       {"NAME2.DAT record 1: a link leads to it again: the right link of record 5 names the "
        "root, which no link may name"},
       ""},
      {"text out of order",
       [](Database& d) { d.SetText(4, "Able"); },
       19,
       {"NAME2.DAT record 4: no link from the root reaches it"},
       "sorts below"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Database db;
    c.damage(db);
    db.SetLink(1, c.cut, 0);
    Checked checked = CheckInMemory(db);
    EXPECT_EQ(checked.result.status, kProblemsFound);
    for (const std::string& line : c.lines) {
      EXPECT_NE(checked.result.report.find(line), std::string::npos)
          << "missing: " << line << "\nreport:\n"
          << checked.result.report;
    }
    if (!c.absent.empty()) {
      EXPECT_EQ(checked.result.report.find(c.absent), std::string::npos) << checked.result.report;
    }
  }
}

// Every bad link counts, however many hang where the root does not reach.
TEST(CheckDatabaseTest, EveryBadLinkIsCounted) {
  Database db;
  db.SetLink(1, 0, 0);  // records 2, 3 and 5 cut off
  for (int i = 0; i < 24; ++i) {
    db.names += Node(0, "Z" + std::to_string(i), 0);
    db.SetLink(6 + i, 0, 60000 + i);
  }
  db.names.replace(0, 21, TreeHeaderBytes(30));
  Checked c = CheckInMemory(db);
  EXPECT_NE(c.result.report.find("NAME2.DAT record 25: the left link names record 60019"),
            std::string::npos)
      << c.result.report;
  EXPECT_NE(c.result.report.find("  and 4 more links past the end of the name file\n"),
            std::string::npos)
      << c.result.report;
}

TEST(CheckDatabaseTest, TwentyOfAKindThenACount) {
  Database db;
  Slots bad;
  for (int k = 1; k <= 24; ++k) bad.push_back({k, 100 + k});
  db.individuals = Records({IndividualHeader(), Individual(bad), Individual({{3, 7}})});
  Checked c = CheckInMemory(db);
  EXPECT_EQ(c.result.status, kProblemsFound);
  std::string expected;
  for (int k = 1; k <= 20; ++k) {
    expected += "INDIV2.DAT record 1: slot " + std::to_string(k) + " names name record " +
                std::to_string(100 + k) + ", past the end of the name file (6 records)\n";
  }
  expected +=
      "  and 5 more slots that name no name record\n"
      "25 problems found. No file was changed.\n"
      "\n"
      "Notes, not problems: what a rebuild would change\n"
      "NAME2.DAT record 3: \"Ann\" is used by no live record: a rebuild drops it\n"
      "NAME2.DAT record 4: \"Smith\" is used by no live record: a rebuild drops it\n"
      "NAME2.DAT record 5: \"Baker\" is used by no live record: a rebuild drops it\n";
  EXPECT_EQ(c.result.report, expected);
}

// What a rebuild would drop or join is noted; the database is sound.
TEST(CheckDatabaseTest, NotesDoNotChangeTheExitStatus) {
  Database db;
  db.SetText(5, "ANN");  // Ann's twin, beside it in the walk
  db.names.replace(2 * 21 + 2, 17, "Cook\0xx\0\0\0\0\0\0\0\0\0\0"s.substr(0, 17));
  db.SetText(4, "Smithfield Parish");  // 17 characters
  db.individuals =
      Records({IndividualHeader(), Individual({{1, 2}, {2, 3}, {3, 5}}), Individual({{1, 4}})});
  db.marriages = Records({MarriageHeader(), Marriage({{2, 2}})});
  db.names += db.names.substr(3 * 21, 21);  // a sixth record, "Ann" again, that nothing uses
  db.names.replace(0, 21, TreeHeaderBytes(7));
  // Record 6 hangs below Ann on the left: an equal text may stand there.
  db.SetLink(3, 0, 6);
  db.SetLink(6, 0, 0);
  db.SetLink(6, 19, 0);
  Checked c = CheckInMemory(db);
  EXPECT_EQ(c.result.status, 0) << c.result.report;
  EXPECT_EQ(c.result.report,
            "Notes, not problems: what a rebuild would change\n"
            "NAME2.DAT record 6: \"Ann\" is used by no live record: a rebuild drops it\n"
            "NAME2.DAT record 5: \"ANN\" and record 3 \"Ann\" are equal but for letter case: a "
            "rebuild makes them one\n"
            "NAME2.DAT record 2: \"Cook\\x00xx\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\" "
            "has bytes after its end: a rebuild keeps only \"Cook\"\n"
            "NAME2.DAT record 4: \"Smithfield Parish\" has bytes after its end: a rebuild keeps "
            "only \"Smithfield Paris\"\n"
            "\n" +
                std::string("No problem found in ") + kDb +
                ": 6 names, 2 individuals, 1 marriage.\n");
}

TEST(CheckDatabaseTest, WhatCannotBeReadEndsTheCheckWithItsCode) {
  struct Case {
    std::string name;
    std::function<void(MemoryFileSystem&)> setup;
    int status;
    std::string error;
  };
  // Declared outside the cases because the lock must still be held when the check starts, after
  // the setup function has returned.
  std::unique_ptr<DirectoryLock> held;
  const std::vector<Case> cases = {
      {"no marriage file",
       [](MemoryFileSystem& fs) { static_cast<void>(fs.Remove(Db("MARR2.DAT"))); }, ENOENT,
       std::string(kDb) + "MARR2.DAT"},
      {"no name file", [](MemoryFileSystem& fs) { static_cast<void>(fs.Remove(Db("NAME2.DAT"))); },
       ENOENT, std::string(kDb) + "NAME2.DAT"},
      {"an unfinished run", [](MemoryFileSystem& fs) { fs.SetFile(Db(kJournalName), "x"); },
       kJournal, "start vortanelle on this directory to finish it"},
      {"a run holds the directory",
       [&held](MemoryFileSystem& fs) {
         // A failed ASSERT leaves only this lambda; the test goes on and then fails on the status
         // below.
         ASSERT_TRUE(fs.LockDirectory(kDb, LockMode::kExclusive, &held).ok());
       },
       kDirectoryBusy, kDb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Checked checked = CheckInMemory(Database(), c.setup);
    held.reset();
    EXPECT_EQ(checked.result.status, c.status);
    // Holds even without the marriage file, which is looked for only after the names and
    // individuals have been checked.
    EXPECT_EQ(checked.result.report, "");
    EXPECT_NE(checked.result.error.find(c.error), std::string::npos) << checked.result.error;
    EXPECT_NE(checked.result.error.find("Nothing was checked or changed."), std::string::npos);
    EXPECT_TRUE(checked.unchanged);
  }
}

}  // namespace
}  // namespace vortanelle
