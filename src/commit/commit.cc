#include "commit/commit.h"

#include "base/outcome_texts.h"
#include "commit/commit_internal.h"
#include "files/confined_file_system.h"

namespace vortanelle {
namespace {

using Kind = CommitStep::Kind;
using commit_internal::ApplyFrom;
using commit_internal::Exists;
using commit_internal::FolderOf;
using commit_internal::MoveOf;
using commit_internal::PutDraftInPlace;
using commit_internal::RemoveIfFile;
using commit_internal::StartDraft;

// --- Making and taking back steps -----------------------------------------

Status MakeStep(FileSystem& fs, const std::string& dir, const CommitStep& step) {
  switch (step.kind) {
    case Kind::kMakeFolder: {
      // No more open than the pending list, which has only the permission
      // bits that every database file has.
      return fs.MakeDirectory(dir + step.from, dir + kPendingName);
    }
    case Kind::kMove:
      return fs.RenameNoReplace(dir + step.from, dir + step.to);
    case Kind::kReplace:
      // Nothing put at the name since the move is replaced, however
      // shortly before the rename it came.
      return fs.RenameNoReplace(dir + step.from, dir + step.to);
    case Kind::kRemove: {
      Status status;
      if (!Exists(fs, dir + step.from, &status)) return status;
      return fs.Remove(dir + step.from);
    }
  }
  return Status::Ok();
}

Status TakeBackStep(FileSystem& fs, const std::string& dir, const CommitStep& step) {
  switch (step.kind) {
    case Kind::kMakeFolder:
      return fs.RemoveDirectory(dir + step.from);
    case Kind::kMove:
      // Nor is a file put at the name meanwhile.
      return fs.RenameNoReplace(dir + step.to, dir + step.from);
    case Kind::kReplace:
      return fs.RenameNoReplace(dir + step.to, dir + step.from);
    case Kind::kRemove:
      return Status::Ok();  // the last step: nothing follows it
  }
  return Status::Ok();
}

// A failure may pass (a file briefly held by another program): once more.
template <class Action>
Status Twice(Action action) {
  Status status = action();
  return status.ok() ? status : action();
}

// Where each file is once the steps before `made` are made.
std::string DescribeState(const CommitPlan& plan, size_t made) {
  std::string text;
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    const CommitStep& step = plan.steps[i];
    std::string line;
    if (step.kind == Kind::kMove && !UsualNameOf(step.from).empty()) {
      line = i < made ? "your old " + step.from + " is in " + step.to.substr(0, step.to.find('/'))
                      : "your old " + step.from + " is in its place";
    } else if (step.kind == Kind::kReplace) {
      line = i < made ? "the new " + step.to + " is in its place"
                      : "the new " + step.to + " waits as " + step.from;
    }
    if (!line.empty()) text += (text.empty() ? "" : "; ") + line;
  }
  return text;
}

std::string StuckText(const CommitPlan& plan, size_t made) {
  return "The change could neither be finished nor taken back: " + DescribeState(plan, made) +
         ". Remove the cause of the error, then start VORTANELLE on " + plan.directory +
         " again: it finishes the change from " + kJournalName + ".";
}

Status TakeBack(FileSystem& fs, const CommitPlan& plan, size_t made, CommitOutcome* outcome,
                std::string* where) {
  while (made > 0) {
    const CommitStep& step = plan.steps[made - 1];
    Status status = Twice([&] { return TakeBackStep(fs, plan.directory, step); });
    if (!status.ok()) {
      *outcome = CommitOutcome::kStuck;
      *where = StuckText(plan, made);
      return status;
    }
    --made;
  }
  Status status = Twice([&] { return fs.Remove(plan.directory + kJournalName); });
  if (status.ok()) status = fs.SyncDirectory(plan.directory);
  if (!status.ok()) {
    *outcome = CommitOutcome::kStuck;
    *where = "Your files are back as they were, but " + std::string(kJournalName) +
             " could not be removed, and a start on " + plan.directory +
             " would make the change after all: remove it by hand first.";
    return status;
  }
  *outcome = CommitOutcome::kTakenBack;
  return Status::Ok();
}

size_t LastMove(const CommitPlan& plan) {
  size_t last = 0;
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    if (plan.steps[i].kind == Kind::kMove) last = i;
  }
  return last;
}

}  // namespace

namespace commit_internal {

// The steps from `first` on, then the durable end: the folder's and the
// directory's entries on the disk before the journal goes, and its
// removal on the disk too. Once the last move is made, `check` is the
// last word before the new files take their names.
Status ApplyFrom(FileSystem& fs, const CommitPlan& plan, size_t first, CommitOutcome* outcome,
                 std::string* where, const MovesCheck& check, bool syncs_at_once) {
  const size_t last_move = LastMove(plan);
  for (size_t i = first; i < plan.steps.size(); ++i) {
    Status status = Twice([&] { return MakeStep(fs, plan.directory, plan.steps[i]); });
    size_t made = i;
    if (status.ok() && i == last_move && check) {
      made = i + 1;
      status = check(fs);
    }
    if (status.ok()) continue;
    Status taken = TakeBack(fs, plan, made, outcome, where);
    return taken.ok() ? status : taken;
  }
  *outcome = CommitOutcome::kLeftOver;
  const std::string folder = FolderOf(plan);
  if (folder.empty()) {
    VORTANELLE_RETURN_IF_ERROR(Twice([&] { return fs.SyncDirectory(plan.directory); }));
  } else {
    VORTANELLE_RETURN_IF_ERROR(
        Twice([&] { return fs.SyncDirectories(folder, plan.directory, syncs_at_once); }));
  }
  // Not waited for: a journal that a crash brings back is found done.
  VORTANELLE_RETURN_IF_ERROR(Twice([&] { return fs.Remove(plan.directory + kJournalName); }));
  *outcome = CommitOutcome::kDone;
  return Status::Ok();
}

}  // namespace commit_internal

static Status StartJournalConfined(FileSystem& fs, const CommitPlan& plan,
                                   const WorkFileRights& rights, std::unique_ptr<File>* draft) {
  const std::string& dir = plan.directory;
  VORTANELLE_RETURN_IF_ERROR(RemoveIfFile(fs, dir, kJournalDraftName));
  return StartDraft(fs, dir, kJournalDraftName, rights, FormatJournal(plan), draft);
}

static Status FinishJournalConfined(FileSystem& fs, const CommitPlan& plan,
                                    std::unique_ptr<File> draft) {
  const std::string& dir = plan.directory;
  Status status = PutDraftInPlace(fs, dir, kJournalDraftName, kJournalName, *draft);
  // The commit point: the journal's entry, and with it the new files'
  // entries, on the disk.
  if (status.ok()) status = fs.SyncDirectory(dir);
  if (!status.ok()) {
    // Undecided: without the journal in place nothing will be finished.
    static_cast<void>(RemoveIfFile(fs, dir, kJournalDraftName));
    static_cast<void>(RemoveIfFile(fs, dir, kJournalName));
  }
  return status;
}

// Every step below reaches the files only through the data directory as
// it was locked and the backup folder as it was made (or first found):
// another user who renames either, or puts a link at its name, cannot
// send a file anywhere else.

Status WriteJournal(FileSystem& fs, const CommitPlan& plan, const WorkFileRights& rights) {
  std::unique_ptr<File> draft;
  VORTANELLE_RETURN_IF_ERROR(StartJournal(fs, plan, rights, &draft));
  return FinishJournal(fs, plan, std::move(draft));
}

Status StartJournal(FileSystem& fs, const CommitPlan& plan, const WorkFileRights& rights,
                    std::unique_ptr<File>* draft) {
  return InConfinement(fs, plan.directory, [&](FileSystem& held) {
    return StartJournalConfined(held, plan, rights, draft);
  });
}

Status FinishJournal(FileSystem& fs, const CommitPlan& plan, std::unique_ptr<File> draft) {
  return InConfinement(fs, plan.directory, [&](FileSystem& held) {
    return FinishJournalConfined(held, plan, std::move(draft));
  });
}

// A directory that cannot be held leaves the journal in place, and every
// file where it was: the next start finishes the change.
Status ApplyJournal(FileSystem& fs, const CommitPlan& plan, CommitOutcome* outcome,
                    std::string* where, const MovesCheck& check, bool syncs_at_once) {
  bool held = false;
  Status status = InConfinement(fs, plan.directory, [&](FileSystem& confined) {
    held = true;
    return ApplyFrom(confined, plan, 0, outcome, where, check, syncs_at_once);
  });
  if (!held) {
    *outcome = CommitOutcome::kStuck;
    *where = StuckText(plan, 0);
  }
  return status;
}

// Not written since, as far as an identity tells across a rename. The
// inode is left out: a file system may number a file anew when it is
// renamed (some FAT file systems through FUSE do), while an open file and
// its entry, looked at together, still agree on it.
static bool WrittenSameAs(const FileIdentity& now, const FileIdentity& then) {
  return now.device == then.device && now.size == then.size &&
         now.modifiedNanos == then.modifiedNanos && now.permissions == then.permissions;
}

// A file system may also stamp a file with the time of its rename (FAT
// through fusefat does): where the last write alone tells otherwise, the
// file shows no write when it holds the bytes the journal notes of it.
static bool HoldsNotedBytes(const FileIdentity& now, const FileIdentity& then,
                            const CommitStep* move,
                            const std::function<Status(FileDigest*)>& digest) {
  if (move == nullptr || !move->noted || now.device != then.device || now.size != then.size ||
      now.permissions != then.permissions) {
    return false;
  }
  FileDigest got;
  return digest(&got).ok() && got == move->digest;
}

Status CheckKeptFile(FileSystem& fs, const CommitPlan& plan, const std::string& name,
                     const FileIdentity& want, File* held) {
  const CommitStep* move = MoveOf(plan, name);
  FileIdentity opened = want, entry;
  Status status = held != nullptr ? held->Identify(&opened) : Status::Ok();
  bool same = status.ok() && (held == nullptr || WrittenSameAs(opened, want) ||
                              HoldsNotedBytes(opened, want, move, [&](FileDigest* digest) {
                                return DigestOpenFile(*held, name, digest);
                              }));
  if (same && move != nullptr) {
    // The entry in the folder is the file held (or, with none held, the
    // one found before the move).
    const std::string moved = plan.directory + move->to;
    status = fs.Identify(moved, &entry);
    same = status.ok() &&
           (held != nullptr ? entry == opened
                            : WrittenSameAs(entry, want) ||
                                  HoldsNotedBytes(entry, want, move, [&](FileDigest* digest) {
                                    return DigestFile(fs, moved, digest);
                                  }));
  }
  if (same) return Status::Ok();
  return ChangedWhileWorking(name);
}

}  // namespace vortanelle
