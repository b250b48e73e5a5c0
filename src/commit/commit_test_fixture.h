// A database about to commit, and its plan, for the tests of this
// folder only.
#ifndef VORTANELLE_COMMIT_COMMIT_TEST_FIXTURE_H_
#define VORTANELLE_COMMIT_COMMIT_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "commit/checksum.h"
#include "commit/commit.h"
#include "commit/pending_list.h"
#include "files/memory_file_system.h"
#include "support/snapshot.h"

namespace vortanelle::commit_fixture {

constexpr char kFolder[] = "vortanelle-backup-20261222-021509";

inline FileDigest DigestOf(const std::string& bytes) { return {bytes.size(), Checksum(bytes)}; }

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

inline CommitPlan SamplePlan() {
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

inline bool HasFolder(const MemoryFileSystem& fs) {
  return fs.Directories().count(std::string("/db/") + kFolder) > 0;
}

// Commits as a run does; a plan taken back leaves the run's work files,
// which the run then removes.
inline CommitOutcome Commit(FileSystem& fs, Status* status, std::string* where) {
  CommitOutcome outcome = CommitOutcome::kStuck;
  *status = WriteJournal(fs, SamplePlan(), "/db/INDIV2.DAT");
  if (!status->ok()) return CommitOutcome::kTakenBack;
  *status = ApplyJournal(fs, SamplePlan(), &outcome, where);
  return outcome;
}

}  // namespace vortanelle::commit_fixture

#endif  // VORTANELLE_COMMIT_COMMIT_TEST_FIXTURE_H_
