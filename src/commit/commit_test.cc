#include "commit/commit.h"
#include "commit/pending_list.h"
#include "commit/recovery.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>

#include "files/memory_file_system.h"
#include "commit/checksum.h"
#include "support/fault_file_system.h"
#include "support/snapshot.h"

namespace vortanelle {
namespace {

using Kind = CommitStep::Kind;

constexpr char kFolder[] = "vortanelle-backup-20261222-021509";

FileDigest DigestOf(const std::string& bytes) { return {bytes.size(), Checksum(bytes)}; }

// A database with the work files of a run that is about to commit.
struct Directory {
  MemoryFileSystem fs;
  Snapshot original;  // before the run made anything

  Directory() {
    fs.SetFile("/db/NAME2.DAT", "old names");
    fs.SetFile("/db/INDIV2.DAT", "old people");
    fs.SetFile("/db/MARR2.DAT", "old couples");
    fs.SetFile("/db/ALPHA.DAT", "old index");
    original = fs.Snapshot();
    EXPECT_TRUE(WritePendingList(
                    fs, "/db/",
                    {"NAME2.TMP", "INDIV2.TMP", "MARR2.TMP", kChangesDraftName, kManifestDraftName},
                    "/db/INDIV2.DAT")
                    .ok());
    fs.SetFile("/db/NAME2.TMP", "new names");
    fs.SetFile("/db/INDIV2.TMP", "new people");
    fs.SetFile("/db/MARR2.TMP", "new couples");
    fs.SetFile(std::string("/db/") + kChangesDraftName, "changes");
    fs.SetFile(std::string("/db/") + kManifestDraftName, "manifest");
  }
};

CommitPlan SamplePlan() {
  SwapFiles files;
  files.folder = kFolder;
  files.kept = {{"INDIV2.DAT", DigestOf("old people"), true, {}},
                {"MARR2.DAT", DigestOf("old couples"), true, {}},
                {"NAME2.DAT", DigestOf("old names"), true, {}},
                {"ALPHA.DAT", DigestOf("old index"), true, {}}};
  files.replacements = {{"INDIV2.TMP", "INDIV2.DAT", DigestOf("new people")},
                        {"MARR2.TMP", "MARR2.DAT", DigestOf("new couples")},
                        {"NAME2.TMP", "NAME2.DAT", DigestOf("new names")}};
  return MakeSwapPlan("/db/", files);
}

const Snapshot kCommitted = {{"/db/NAME2.DAT", "new names"},
                             {"/db/INDIV2.DAT", "new people"},
                             {"/db/MARR2.DAT", "new couples"},
                             {std::string("/db/") + kFolder + "/NAME2.DAT", "old names"},
                             {std::string("/db/") + kFolder + "/INDIV2.DAT", "old people"},
                             {std::string("/db/") + kFolder + "/MARR2.DAT", "old couples"},
                             {std::string("/db/") + kFolder + "/ALPHA.DAT", "old index"},
                             {std::string("/db/") + kFolder + "/changes.txt", "changes"},
                             {std::string("/db/") + kFolder + "/manifest.txt", "manifest"}};

bool HasFolder(const MemoryFileSystem& fs) {
  return fs.Directories().count(std::string("/db/") + kFolder) > 0;
}

// Commits as a run does; a plan taken back leaves the run's work files,
// which the run then removes.
CommitOutcome Commit(FileSystem& fs, Status* status, std::string* where) {
  CommitOutcome outcome = CommitOutcome::kStuck;
  *status = WriteJournal(fs, SamplePlan(), "/db/INDIV2.DAT");
  if (!status->ok()) return CommitOutcome::kTakenBack;
  *status = ApplyJournal(fs, SamplePlan(), &outcome, where);
  return outcome;
}

// The file operations of a whole commit, journal included.
int CountCommitOperations() {
  Directory probe;
  FaultFileSystem counter(probe.fs);
  Status status;
  std::string where;
  Commit(counter, &status, &where);
  return counter.operations();
}

// The directory once a start has set its journal and list aside.
Snapshot SetAside(Snapshot files) {
  for (const auto& [name, stale] :
       {std::pair<std::string, std::string>{kJournalName, kStaleJournalName},
        std::pair<std::string, std::string>{kPendingName, kStalePendingName}}) {
    auto found = files.find(std::string("/db/") + name);
    if (found == files.end()) continue;
    files[std::string("/db/") + stale] = found->second;
    files.erase(found);
  }
  return files;
}

// A commit that a crash cuts off at its k-th operation: that one and
// every later one fail, as if the process had died there.
void CrashCommitAt(Directory& d, int k) {
  FaultFileSystem faults(d.fs);
  faults.BeforeEach([&](int n) {
    if (n >= k) faults.FailNth(n, EIO);
  });
  Status status;
  std::string where;
  Commit(faults, &status, &where);
}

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

TEST(CommitTest, CommitKeepsTheOldFilesAndPutsTheNewOnes) {
  Directory d;
  Status status;
  std::string where;
  EXPECT_EQ(Commit(d.fs, &status, &where), CommitOutcome::kDone);
  EXPECT_TRUE(status.ok()) << status.Describe();
  EXPECT_EQ(d.fs.Snapshot(), kCommitted);
}

// A crash is a failed operation after which the process does nothing
// more: fail each operation of the commit in turn, then start again on
// the directory. It must hold the old files or the new ones, never a mix.
TEST(CommitTest, RecoveryAfterACrashAtEveryOperationGivesOldOrNew) {
  const int total = CountCommitOperations();
  Status status;
  std::string where;
  for (int k = 1; k <= total; ++k) {
    SCOPED_TRACE(k);
    Directory d;
    FaultFileSystem faults(d.fs);
    faults.FailNth(k, EIO);
    // Everything after the k-th operation is lost with the process.
    faults.BeforeEach([&](int n) {
      if (n > k) faults.FailNth(n, EIO);
    });
    Commit(faults, &status, &where);
    Recovery recovery;
    status = RecoverDirectory(d.fs, "/db/", &recovery);
    ASSERT_TRUE(status.ok()) << status.Describe();
    Snapshot after = d.fs.Snapshot();
    if (after != kCommitted) {
      EXPECT_EQ(after, d.original);
      EXPECT_FALSE(HasFolder(d.fs));
    }
  }
}

// A step that keeps failing has the done ones taken back: the run then
// removes its work files and the directory is as it was.
TEST(CommitTest, AStepThatFailsForGoodIsTakenBack) {
  const struct {
    FileOperation operation;
    const char* path;
  } faults[] = {
      {FileOperation::kMakeDirectory, kFolder},  {FileOperation::kRename, "/db/INDIV2.DAT"},
      {FileOperation::kRename, "/db/ALPHA.DAT"}, {FileOperation::kRename, kChangesDraftName},
      {FileOperation::kRename, "MARR2.TMP"},     {FileOperation::kRename, "NAME2.TMP"},
  };
  for (const auto& f : faults) {
    for (int error : {EPERM, EACCES, EIO}) {
      SCOPED_TRACE(std::string(f.path) + " " + std::to_string(error));
      Directory d;
      FaultFileSystem fs(d.fs);
      fs.FailOn(f.operation, f.path, error);
      Status status;
      std::string where;
      EXPECT_EQ(Commit(fs, &status, &where), CommitOutcome::kTakenBack);
      EXPECT_EQ(status.code(), error);
      ASSERT_TRUE(RemoveWorkFiles(d.fs, "/db/").ok());
      EXPECT_EQ(d.fs.Snapshot(), d.original);
      EXPECT_FALSE(HasFolder(d.fs));
    }
  }
}

// PAF saves a file at the very name a rename of the commit is about to
// fill, after any look at that name and before the rename: the rename
// fails rather than replace it, and what PAF saved is there afterwards.
TEST(CommitTest, AFileSavedAtANameJustBeforeItsRenameIsNeverReplaced) {
  const std::string kept = std::string("/db/") + kFolder + "/";
  const struct {
    const char* name;
    std::string renamed;  // the rename's source, as the file system sees it
    std::string saved;    // the name it fills
    const char* failing;  // a rename that fails for good first, or null
  } cases[] = {
      {"the move into the folder", "/db/INDIV2.DAT", kept + "INDIV2.DAT", nullptr},
      {"the replacement", "/db/NAME2.TMP", "/db/NAME2.DAT", nullptr},
      {"the take-back of a move", kept + "INDIV2.DAT", "/db/INDIV2.DAT", "/db/NAME2.TMP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Directory d;
    FaultFileSystem fs(d.fs);
    if (c.failing != nullptr) fs.FailOn(FileOperation::kRename, c.failing, EIO);
    bool saved = false;
    fs.BeforeEach([&](int) {
      if (!saved && fs.current_operation() == FileOperation::kRename &&
          fs.current_path() == c.renamed) {
        saved = true;
        d.fs.SetFile(c.saved, "saved by PAF");
      }
    });
    Status status;
    std::string where;
    EXPECT_NE(Commit(fs, &status, &where), CommitOutcome::kDone);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(status.ok());
    ASSERT_TRUE(d.fs.HasFile(c.saved));
    EXPECT_EQ(d.fs.FileBytes(c.saved), "saved by PAF");
    // Nor is any old file lost on the way.
    std::set<std::string> held;
    for (const auto& [path, bytes] : d.fs.Snapshot()) held.insert(bytes);
    for (const char* old : {"old names", "old people", "old couples", "old index"}) {
      EXPECT_EQ(held.count(old), 1u) << old;
    }
  }
}

// When taking back fails too, the journal stays and says where things
// are; a start once the fault is gone finishes the change.
TEST(CommitTest, AStuckCommitIsFinishedOnceTheFaultIsGone) {
  Status status;
  std::string where;
  // The last replacement fails, and once it has, every way back too.
  Directory stuck;
  FaultFileSystem faults(stuck.fs);
  faults.FailOn(FileOperation::kRename, "/db/NAME2.TMP", EIO);
  bool replaced = false;
  faults.BeforeEach([&](int) {
    if (!stuck.fs.HasFile("/db/MARR2.TMP") && !replaced) {
      replaced = true;
      faults.FailOn(FileOperation::kRename, "/db/", EIO);
    }
  });
  EXPECT_EQ(Commit(faults, &status, &where), CommitOutcome::kStuck);
  EXPECT_NE(where.find("the new INDIV2.DAT is in its place"), std::string::npos) << where;
  EXPECT_NE(where.find("the new NAME2.DAT waits as NAME2.TMP"), std::string::npos) << where;
  EXPECT_TRUE(stuck.fs.HasFile(std::string("/db/") + kJournalName));

  Recovery recovery;
  status = RecoverDirectory(stuck.fs, "/db/", &recovery);
  ASSERT_TRUE(status.ok()) << status.Describe();
  EXPECT_TRUE(recovery.finished);
  EXPECT_EQ(stuck.fs.Snapshot(), kCommitted);
}

// Entries planted under the names of the run's own files: nothing is
// touched, and the start says which entry it is.
TEST(CommitTest, PlantedListsAndJournalsAreRefusedAndNothingIsTouched) {
  const std::string journal = std::string("/db/") + kJournalName;
  const std::string pending = std::string("/db/") + kPendingName;
  CommitPlan outside = SamplePlan();
  outside.steps[1].to = "x/INDIV2.DAT";
  std::string forged = FormatJournal(outside);
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> plant;
    std::string entry;
  } cases[] = {
      {"journal as a directory", [&](MemoryFileSystem& fs) { fs.SetDirectory(journal); }, journal},
      {"journal as a link", [&](MemoryFileSystem& fs) { fs.SetLink(journal, "/tmp/j"); }, journal},
      {"journal as a FIFO", [&](MemoryFileSystem& fs) { fs.SetOther(journal); }, journal},
      {"journal not ours", [&](MemoryFileSystem& fs) { fs.SetFile(journal, "rename A B\n"); },
       journal},
      {"journal naming a path out", [&](MemoryFileSystem& fs) { fs.SetFile(journal, forged); },
       journal},
      {"pending as a directory", [&](MemoryFileSystem& fs) { fs.SetDirectory(pending); }, pending},
      {"pending as a link", [&](MemoryFileSystem& fs) { fs.SetLink(pending, "/etc/x"); }, pending},
      {"pending as a FIFO", [&](MemoryFileSystem& fs) { fs.SetOther(pending); }, pending},
      {"pending naming the database",
       [&](MemoryFileSystem& fs) { fs.SetFile(pending, "INDIV2.DAT\nNAME2.DAT\nMARR2.DAT\n"); },
       pending},
      {"pending with a broken seal",
       [&](MemoryFileSystem& fs) {
         std::string text = fs.FileBytes(pending);
         text[text.find("NAME2")] = 'X';
         fs.SetFile(pending, text);
       },
       pending},
      {"a work file that is a directory",
       [&](MemoryFileSystem& fs) {
         static_cast<void>(fs.Remove("/db/NAME2.TMP"));
         fs.SetDirectory("/db/NAME2.TMP");
       },
       "/db/NAME2.TMP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Directory d;
    c.plant(d.fs);
    Snapshot before = d.fs.Snapshot();
    auto dirs = d.fs.Directories();
    Recovery recovery;
    Status status = RecoverDirectory(d.fs, "/db/", &recovery);
    EXPECT_EQ(status.code(), kJournal) << status.Describe();
    EXPECT_EQ(status.file(), c.entry);
    EXPECT_NE(status.Describe().find("remove it by hand"), std::string::npos);
    EXPECT_EQ(d.fs.Snapshot(), before);
    EXPECT_EQ(d.fs.Directories(), dirs);
  }
}

// A journal whose directory was changed by hand after a crash at any
// step is set aside, and nothing else is touched.
TEST(CommitTest, AJournalThatNoLongerMatchesIsSetAside) {
  const int total = CountCommitOperations();
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> meddle;
  } meddling[] = {
      {"a new file replaced by hand",
       [](MemoryFileSystem& fs) {
         for (const char* name : {"/db/INDIV2.TMP", "/db/INDIV2.DAT"}) {
           if (fs.HasFile(name)) fs.SetFile(name, "edited by hand");
         }
       }},
      {"the backup folder emptied",
       [](MemoryFileSystem& fs) {
         for (const auto& [path, bytes] : fs.Snapshot()) {
           if (path.find(kFolder) != std::string::npos) static_cast<void>(fs.Remove(path));
         }
       }},
  };
  for (const auto& m : meddling) {
    int set_aside = 0;
    for (int k = 1; k <= total; ++k) {
      SCOPED_TRACE(std::string(m.name) + " " + std::to_string(k));
      Directory d;
      CrashCommitAt(d, k);
      if (!d.fs.HasFile(std::string("/db/") + kJournalName)) continue;
      m.meddle(d.fs);
      Snapshot before = d.fs.Snapshot();
      Recovery recovery;
      Status status = RecoverDirectory(d.fs, "/db/", &recovery);
      if (!recovery.setAside) continue;
      ++set_aside;
      EXPECT_EQ(status.code(), kJournal);
      EXPECT_EQ(d.fs.Snapshot(), SetAside(before));
    }
    EXPECT_GT(set_aside, 0) << m.name;
  }
}

// The user's own work after a crash at any step: PAF used on the old
// files still in place, or the backup copied back by hand and edited.
// The start must neither put that work away in the backup folder nor
// replace it: it sets the journal aside, keeps the new files waiting, and
// says what it found.
TEST(CommitTest, WorkDoneSinceACrashIsNeitherPutAwayNorReplaced) {
  const int total = CountCommitOperations();
  const std::string kept = std::string("/db/") + kFolder + "/";
  const struct {
    const char* name;
    std::function<bool(MemoryFileSystem&)> work;  // false: nothing to do at this point
  } work[] = {
      {"a person entered in the old INDIV2.DAT",
       [](MemoryFileSystem& fs) {
         if (!fs.HasFile("/db/INDIV2.DAT") || fs.FileBytes("/db/INDIV2.DAT") != "old people") {
           return false;
         }
         fs.SetFile("/db/INDIV2.DAT", "old people and one more");
         return true;
       }},
      {"the backup copied back and edited",
       [&](MemoryFileSystem& fs) {
         if (!fs.HasFile(kept + "INDIV2.DAT")) return false;
         for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "ALPHA.DAT"}) {
           if (fs.HasFile(kept + name)) fs.SetFile(std::string("/db/") + name, fs.FileBytes(kept + name));
         }
         fs.SetFile("/db/INDIV2.DAT", "old people and one more");
         return true;
       }},
      {"ALPHA.DAT alone copied back",
       [&](MemoryFileSystem& fs) {
         if (!fs.HasFile(kept + "ALPHA.DAT") || fs.HasFile("/db/ALPHA.DAT") ||
             !fs.HasFile("/db/NAME2.TMP")) {
           return false;
         }
         fs.SetFile("/db/ALPHA.DAT", fs.FileBytes(kept + "ALPHA.DAT"));
         return true;
       }},
  };
  for (const auto& w : work) {
    int tried = 0;
    for (int k = 1; k <= total; ++k) {
      SCOPED_TRACE(std::string(w.name) + " " + std::to_string(k));
      Directory d;
      CrashCommitAt(d, k);
      if (!d.fs.HasFile(std::string("/db/") + kJournalName) || !w.work(d.fs)) continue;
      ++tried;
      const Snapshot expected = SetAside(d.fs.Snapshot());
      Recovery recovery;
      Status status = RecoverDirectory(d.fs, "/db/", &recovery);
      EXPECT_EQ(status.code(), kJournal) << status.Describe();
      EXPECT_TRUE(recovery.setAside);
      EXPECT_TRUE(recovery.told.empty()) << recovery.told;
      EXPECT_EQ(d.fs.Snapshot(), expected);
      const std::string text = status.Describe();
      if (d.fs.HasFile("/db/NAME2.TMP")) {
        EXPECT_NE(text.find("has changed since the interrupted run of 2026-12-22 02:15:09: "
                            "VORTANELLE left your files as they are."),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("wait as "), std::string::npos) << text;
        EXPECT_NE(text.find("NAME2.TMP; remove them, or look at them, before you start again"),
                  std::string::npos)
            << text;
      }
    }
    EXPECT_GT(tried, 0) << w.name;
  }
}

// A journal of the older form, which noted no old file, is read: where
// nothing of the old files is left to move it is finished, and where an
// old file would have to be trusted it is set aside with the new files
// kept.
TEST(CommitTest, AJournalThatNotedNoOldFileNeverMovesOne) {
  CommitPlan unnoted = SamplePlan();
  std::vector<std::string> lines;
  for (CommitStep& step : unnoted.steps) step.noted = false;
  ASSERT_TRUE(UnsealLines(FormatJournal(unnoted), "VORTANELLE JOURNAL 4", &lines));
  const std::string older = SealLines("VORTANELLE JOURNAL 3", lines);
  const std::string journal = std::string("/db/") + kJournalName;
  const std::string kept = std::string("/db/") + kFolder + "/";

  {
    SCOPED_TRACE("crashed before its moves");
    Directory d;
    d.fs.SetFile(journal, older);
    Recovery recovery;
    Status status = RecoverDirectory(d.fs, "/db/", &recovery);
    EXPECT_EQ(status.code(), kJournal);
    EXPECT_TRUE(recovery.setAside);
    EXPECT_NE(status.Describe().find("does not note INDIV2.DAT"), std::string::npos)
        << status.Describe();
    EXPECT_EQ(d.fs.FileBytes("/db/INDIV2.DAT"), "old people");
    EXPECT_EQ(d.fs.FileBytes("/db/INDIV2.TMP"), "new people");
    EXPECT_FALSE(HasFolder(d.fs));
  }
  {
    SCOPED_TRACE("crashed after its moves");
    Directory d;
    d.fs.SetFile(journal, older);
    d.fs.SetDirectory(kept);
    for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "ALPHA.DAT"}) {
      ASSERT_TRUE(d.fs.Rename(std::string("/db/") + name, kept + name).ok());
    }
    ASSERT_TRUE(d.fs.Rename(std::string("/db/") + kChangesDraftName, kept + kChangesName).ok());
    ASSERT_TRUE(d.fs.Rename(std::string("/db/") + kManifestDraftName, kept + kManifestName).ok());
    Recovery recovery;
    Status status = RecoverDirectory(d.fs, "/db/", &recovery);
    ASSERT_TRUE(status.ok()) << status.Describe();
    EXPECT_TRUE(recovery.finished);
    EXPECT_EQ(d.fs.Snapshot(), kCommitted);
  }
}

// Whatever a start finishes or takes back it tells in one line, which
// names the run's time; a start that changes nothing tells nothing.
// A start that cannot hold the directory (another put at its name, no
// descriptor to spare, a failing disk) must not pass a journal by as if there were none:
// the run after it would make its own and lose the interrupted one.
TEST(CommitTest, ARecoveryThatCannotHoldTheDirectoryStopsTheStart) {
  const int total = CountCommitOperations();
  int tried = 0;
  for (int k = 1; k <= total; ++k) {
    SCOPED_TRACE(k);
    Directory d;
    CrashCommitAt(d, k);
    if (!d.fs.HasFile(std::string("/db/") + kJournalName)) continue;
    ++tried;
    const Snapshot before = d.fs.Snapshot();
    FaultFileSystem faults(d.fs);
    faults.FailOn(FileOperation::kOpenDirectory, "/db", EIO);
    Recovery recovery;
    EXPECT_EQ(RecoverDirectory(faults, "/db/", &recovery).code(), EIO);
    EXPECT_TRUE(recovery.told.empty());
    EXPECT_EQ(d.fs.Snapshot(), before);
  }
  EXPECT_GT(tried, 0);
}

TEST(CommitTest, ARecoveryTellsWhatItDid) {
  const int total = CountCommitOperations();
  int finished = 0;
  for (int k = 1; k <= total; ++k) {
    SCOPED_TRACE(k);
    Directory d;
    CrashCommitAt(d, k);
    const bool journal = d.fs.HasFile(std::string("/db/") + kJournalName);
    Recovery recovery;
    ASSERT_TRUE(RecoverDirectory(d.fs, "/db/", &recovery).ok());
    if (!journal) {
      EXPECT_TRUE(recovery.told.empty()) << recovery.told;
      continue;
    }
    ASSERT_EQ(d.fs.Snapshot(), kCommitted);
    ++finished;
    EXPECT_EQ(recovery.told,
              "An interrupted run of 2026-12-22 02:15:09 was finished: your database is the "
              "rebuilt one, and your old files are in " +
                  std::string(kFolder) + ".");
  }
  EXPECT_GT(finished, 0);

  // Taken back: the new files cannot be put in place.
  Directory d;
  ASSERT_TRUE(WriteJournal(d.fs, SamplePlan(), "/db/INDIV2.DAT").ok());
  FaultFileSystem faults(d.fs);
  faults.FailOn(FileOperation::kRename, "MARR2.TMP", EACCES);
  Recovery recovery;
  EXPECT_EQ(RecoverDirectory(faults, "/db/", &recovery).code(), EACCES);
  EXPECT_TRUE(recovery.takenBack);
  EXPECT_EQ(recovery.told,
            "An interrupted run of 2026-12-22 02:15:09 was taken back: your database is as it "
            "was before that run.");
  EXPECT_EQ(d.fs.Snapshot(), d.original);
}

TEST(CommitTest, RecoveryWithoutJournalRemovesOnlyTheListedWorkFiles) {
  Directory d;
  d.fs.SetFile("/db/NOTES.TXT", "the user's own");
  Recovery recovery;
  ASSERT_TRUE(RecoverDirectory(d.fs, "/db/", &recovery).ok());
  EXPECT_FALSE(recovery.finished);
  Snapshot expected = d.original;
  expected["/db/NOTES.TXT"] = "the user's own";
  EXPECT_EQ(d.fs.Snapshot(), expected);
}

TEST(CommitTest, ChecksumStreamEqualsTheChecksumOfTheWholeHoweverCut) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += static_cast<char>(i * 37);
  for (size_t piece : {1u, 3u, 7u, 8u, 9u, 16u, 33u, 100u}) {
    ChecksumStream stream;
    for (size_t at = 0; at < bytes.size(); at += piece) stream.Add(bytes.substr(at, piece));
    EXPECT_EQ(stream.Value(), Checksum(bytes)) << piece;
  }
}

// Two streams taken side by side give what each gives alone, whatever
// the lengths and whatever each held before.
TEST(CommitTest, ChecksumStreamsSideBySideEqualEachAlone) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 53 + 1);
  const struct {
    size_t a_before, a, b_before, b;
  } cases[] = {{0, 0, 0, 0},    {0, 64, 0, 64}, {0, 64, 0, 0},  {0, 0, 0, 40},   {0, 200, 0, 96},
               {0, 97, 0, 203}, {3, 64, 0, 64}, {0, 64, 5, 64}, {8, 83, 16, 81}, {7, 100, 9, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a_before << " " << c.a << " " << c.b_before << " " << c.b);
    const std::string_view all(bytes);
    ChecksumStream a, b;
    a.Add(all.substr(0, c.a_before));
    b.Add(all.substr(1, c.b_before));
    ChecksumStream::AddSideBySide(a, all.substr(c.a_before, c.a), b,
                                  all.substr(1 + c.b_before, c.b));
    EXPECT_EQ(a.Value(), Checksum(all.substr(0, c.a_before + c.a)));
    EXPECT_EQ(b.Value(), Checksum(all.substr(1, c.b_before + c.b)));
  }
}

// What a crash needs on the disk, in order: the folder's entries after
// the moves into it, the directory's before the journal goes. A finished
// commit does not wait for the journal's removal, which a crash may undo
// (the journal is then found done); a take-back does, since its journal
// coming back would make the change after all.
TEST(CommitTest, TheFolderAndTheDirectoryAreSyncedBeforeTheJournalsRemoval) {
  const struct {
    const char* name;
    const char* failing;  // a replacement that fails for good, or none
    std::vector<std::string> ending;  // how the trail ends
  } cases[] = {
      {"finished", nullptr,
       {"replace", "replace", "replace", std::string("sync /db/") + kFolder, "sync /db/",
        "remove journal"}},
      {"taken back", "/db/NAME2.TMP", {"remove journal", "sync /db/"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Directory d;
    FaultFileSystem fs(d.fs);
    if (c.failing != nullptr) fs.FailOn(FileOperation::kRename, c.failing, EIO);
    std::vector<std::string> trail;
    fs.BeforeEach([&](int) {
      const std::string& path = fs.current_path();
      switch (fs.current_operation()) {
        case FileOperation::kSyncDirectory:
          trail.push_back("sync " + path);
          break;
        case FileOperation::kRemove:
          if (path.find(kJournalName) != std::string::npos) trail.push_back("remove journal");
          break;
        case FileOperation::kRename:
          if (path.find(".TMP") != std::string::npos) trail.push_back("replace");
          break;
        default:
          break;
      }
    });
    ASSERT_TRUE(WriteJournal(d.fs, SamplePlan(), "/db/INDIV2.DAT").ok());
    CommitOutcome outcome;
    std::string where;
    static_cast<void>(ApplyJournal(fs, SamplePlan(), &outcome, &where));
    ASSERT_GE(trail.size(), c.ending.size());
    EXPECT_EQ(std::vector<std::string>(trail.end() - c.ending.size(), trail.end()), c.ending);
    if (c.failing == nullptr) EXPECT_EQ(trail.size(), c.ending.size());
  }
}

}  // namespace
}  // namespace vortanelle
