#include "commit/recovery.h"

#include <map>

#include "commit/commit.h"
#include "commit/commit_internal.h"
#include "commit/pending_list.h"
#include "files/confined_file_system.h"

namespace vortanelle {
namespace {

using Kind = CommitStep::Kind;
using commit_internal::ApplyFrom;
using commit_internal::Exists;
using commit_internal::FolderOf;
using commit_internal::MoveOf;
using commit_internal::RemoveIfFile;

// What the directory says of one step of a plan.
enum class StepState {
  kDone,      // the step was made
  kToDo,      // the directory is as the step expects to find it
  kEither,    // nothing tells (a removal of what is gone)
  kMismatch,  // neither: the directory is not as the plan predicts
  kChanged,   // a database name holds other bytes than the plan's old file
};

EntryKind KindOf(FileSystem& fs, const std::string& path, Status* status) {
  EntryKind kind = EntryKind::kMissing;
  Status s = fs.Kind(path, &kind);
  if (!s.ok() && status->ok()) *status = s;
  return kind;
}

// --- Reading the directory against the plan -------------------------------

StepState FolderState(FileSystem& fs, const std::string& path, Status* status) {
  switch (KindOf(fs, path, status)) {
    case EntryKind::kDirectory:
      return StepState::kDone;
    case EntryKind::kMissing:
      return StepState::kToDo;
    default:
      return StepState::kMismatch;
  }
}

bool HasDigest(FileSystem& fs, const std::string& path, const FileDigest& want, Status* status) {
  FileDigest got;
  Status s = DigestFile(fs, path, &got);
  if (!s.ok()) {
    if (status->ok()) *status = s;
    return false;
  }
  return got == want;
}

// What the directory says of the plan, step by step.
struct PlanReading {
  int done = 0;  // the steps made; -1 when the directory fits no point of the plan
  // The database name that holds other bytes than the plan expects there,
  // and whether the journal noted them at all.
  std::string changed;
  bool unnoted = false;
  // The identity of each old file found at its name as the journal notes
  // it, by name: it must be the same once moved.
  std::map<std::string, FileIdentity> verified;
};

// Whether `name` holds exactly the bytes `move` noted of the old file;
// *identity is the file's as it was read.
bool HoldsOldFile(FileSystem& fs, const std::string& dir, const CommitStep& move,
                  const std::string& name, Status* status, FileIdentity* identity) {
  if (!move.noted) return false;
  Status s = fs.Identify(dir + name, identity);
  if (!s.ok()) {
    if (status->ok()) *status = s;
    return false;
  }
  return identity->size == move.digest.size && HasDigest(fs, dir + name, move.digest, status);
}

StepState Changed(const CommitStep* move, const std::string& name, PlanReading* reading) {
  if (reading->changed.empty()) {
    reading->changed = name;
    reading->unnoted = move != nullptr && !move->noted;
  }
  return StepState::kChanged;
}

StepState MoveState(FileSystem& fs, const std::string& dir, const CommitStep& step, Status* status,
                    PlanReading* reading) {
  // Once moved, the name may hold the new file a later step put there.
  EntryKind source = KindOf(fs, dir + step.from, status);
  EntryKind target = KindOf(fs, dir + step.to, status);
  if (target == EntryKind::kFile) return StepState::kDone;
  if (source != EntryKind::kFile || target != EntryKind::kMissing) return StepState::kMismatch;
  // The run's own drafts hold nothing of the user's.
  if (UsualNameOf(step.from).empty()) return StepState::kToDo;
  FileIdentity identity;
  if (!HoldsOldFile(fs, dir, step, step.from, status, &identity)) {
    return Changed(&step, step.from, reading);
  }
  reading->verified[step.from] = identity;
  return StepState::kToDo;
}

// A new file goes where its name holds nothing, or the old file still to
// be moved: never over anything put there since, such as a copy of the
// backup put back by hand.
StepState ReplaceState(FileSystem& fs, const CommitPlan& plan, const CommitStep& step,
                       Status* status, PlanReading* reading) {
  const std::string& dir = plan.directory;
  EntryKind source = KindOf(fs, dir + step.from, status);
  EntryKind target = KindOf(fs, dir + step.to, status);
  if (target != EntryKind::kMissing && target != EntryKind::kFile) return StepState::kMismatch;
  if (source == EntryKind::kFile) {
    if (!HasDigest(fs, dir + step.from, step.digest, status)) return StepState::kMismatch;
    // The old file itself, found as noted, goes into the folder first.
    if (target == EntryKind::kMissing || reading->verified.count(step.to) > 0) {
      return StepState::kToDo;
    }
    return Changed(MoveOf(plan, step.to), step.to, reading);
  }
  if (source == EntryKind::kMissing && target == EntryKind::kFile) {
    // Neither the new file nor the old one: written since.
    return HasDigest(fs, dir + step.to, step.digest, status)
               ? StepState::kDone
               : Changed(MoveOf(plan, step.to), step.to, reading);
  }
  return StepState::kMismatch;
}

StepState StateOf(FileSystem& fs, const CommitPlan& plan, const CommitStep& step, Status* status,
                  PlanReading* reading) {
  const std::string& dir = plan.directory;
  switch (step.kind) {
    case Kind::kMakeFolder:
      return FolderState(fs, dir + step.from, status);
    case Kind::kMove:
      return MoveState(fs, dir, step, status, reading);
    case Kind::kReplace:
      return ReplaceState(fs, plan, step, status, reading);
    case Kind::kRemove: {
      EntryKind kind = KindOf(fs, dir + step.from, status);
      return kind == EntryKind::kMissing ? StepState::kEither
             : kind == EntryKind::kFile  ? StepState::kToDo
                                         : StepState::kMismatch;
    }
  }
  return StepState::kMismatch;
}

bool HasReplacementFor(const CommitPlan& plan, const std::string& name) {
  for (const CommitStep& step : plan.steps) {
    if (step.kind == Kind::kReplace && step.to == name) return true;
  }
  return false;
}

// A database file moved away whose name no new file takes (ALPHA.DAT)
// must stay away while new files are still to come: one put back by hand
// would be left beside them.
bool LeavesAnOldFileBeside(FileSystem& fs, const CommitPlan& plan, size_t done, Status* status,
                           PlanReading* reading) {
  bool replacements_to_do = false;
  for (size_t i = done; i < plan.steps.size(); ++i) {
    if (plan.steps[i].kind == Kind::kReplace) replacements_to_do = true;
  }
  if (!replacements_to_do) return false;
  for (size_t i = 0; i < done; ++i) {
    const CommitStep& step = plan.steps[i];
    if (step.kind != Kind::kMove || UsualNameOf(step.from).empty() ||
        HasReplacementFor(plan, step.from)) {
      continue;
    }
    if (KindOf(fs, plan.directory + step.from, status) != EntryKind::kMissing) {
      Changed(&step, step.from, reading);
      return true;
    }
  }
  return false;
}

// How many steps are made, when the directory shows the plan done up to
// some step and not beyond it, with every step still to do finding what
// it expects; reading->done is -1 when it shows anything else.
Status ReadPlan(FileSystem& fs, const CommitPlan& plan, PlanReading* reading) {
  Status status;
  reading->done = 0;
  bool to_do_seen = false;
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    StepState state = StateOf(fs, plan, plan.steps[i], &status, reading);
    VORTANELLE_RETURN_IF_ERROR(status);
    if (state == StepState::kMismatch || state == StepState::kChanged ||
        (state == StepState::kDone && to_do_seen)) {
      reading->done = -1;
      return Status::Ok();
    }
    if (state == StepState::kToDo) to_do_seen = true;
    if (!to_do_seen) reading->done = static_cast<int>(i) + 1;
  }
  if (LeavesAnOldFileBeside(fs, plan, static_cast<size_t>(reading->done), &status, reading)) {
    reading->done = -1;
  }
  return status;
}

// A rename made as a link and then an unlink, cut off between the two,
// leaves one file under both its names. The name it was leaving goes:
// that loses nothing, and the directory then reads as a point of the plan.
Status DropSecondNames(FileSystem& fs, const CommitPlan& plan) {
  const std::string& dir = plan.directory;
  bool dropped = false;
  for (const CommitStep& step : plan.steps) {
    if (step.kind != Kind::kMove && step.kind != Kind::kReplace) continue;
    Status status;
    if (KindOf(fs, dir + step.from, &status) != EntryKind::kFile ||
        KindOf(fs, dir + step.to, &status) != EntryKind::kFile) {
      VORTANELLE_RETURN_IF_ERROR(status);
      continue;
    }
    FileIdentity from, to;
    VORTANELLE_RETURN_IF_ERROR(fs.Identify(dir + step.from, &from));
    VORTANELLE_RETURN_IF_ERROR(fs.Identify(dir + step.to, &to));
    if (from.device != to.device || from.inode != to.inode) continue;
    VORTANELLE_RETURN_IF_ERROR(fs.Remove(dir + step.from));
    dropped = true;
  }
  return dropped ? fs.SyncDirectory(dir) : Status::Ok();
}

// Renames `name` to `stale`, where an earlier stale file of ours may go.
Status SetAsideFile(FileSystem& fs, const std::string& dir, const std::string& name,
                    const std::string& stale) {
  EntryKind kind = EntryKind::kMissing;
  VORTANELLE_RETURN_IF_ERROR(fs.Kind(dir + name, &kind));
  if (kind != EntryKind::kFile) return Status::Ok();
  VORTANELLE_RETURN_IF_ERROR(RemoveIfFile(fs, dir, stale));
  // Only into the name just cleared: what is put there since stays.
  return fs.RenameNoReplace(dir + name, dir + stale);
}

// "A, B and C".
std::string ListOfNames(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return text;
}

bool IsUndoPlan(const CommitPlan& plan) {
  for (const CommitStep& step : plan.steps) {
    if (step.kind == Kind::kReplace) return step.from.starts_with(UndoCopyNameFor(""));
  }
  return false;
}

std::string InterruptedRun(const CommitPlan& plan) {
  const std::string folder = FolderOf(plan).substr(plan.directory.size());
  return std::string("An interrupted ") + (IsUndoPlan(plan) ? "undo" : "run") + " of " +
         ReadableFolderTime(folder);
}

// Where the files of a plan set aside are: what the user must know to
// take it from there by hand.
std::string SetAsideText(FileSystem& fs, const CommitPlan& plan, const PlanReading& reading) {
  const std::string folder = FolderOf(plan).substr(plan.directory.size());
  const std::string when = ReadableFolderTime(folder);
  std::string text = reading.unnoted
                         ? "The journal of the interrupted run of " + when + " does not note " +
                               reading.changed +
                               " as that run found it, so this start cannot tell whether it "
                               "has changed since"
                         : reading.changed + " has changed since the interrupted run of " + when;
  text += ": VORTANELLE left your files as they are.";
  std::vector<std::string> waiting, moved;
  Status ignored;
  for (const CommitStep& step : plan.steps) {
    if (step.kind == Kind::kReplace &&
        KindOf(fs, plan.directory + step.from, &ignored) == EntryKind::kFile) {
      waiting.push_back(step.from);
    }
    if (step.kind == Kind::kMove && !UsualNameOf(step.from).empty() &&
        KindOf(fs, plan.directory + step.to, &ignored) == EntryKind::kFile) {
      moved.push_back(step.from);
    }
  }
  if (!moved.empty()) {
    text += " That run had already moved " + ListOfNames(moved) + " into " + folder + ".";
  }
  if (!waiting.empty()) {
    text += " The new files that run made wait as " + ListOfNames(waiting) +
            "; remove them, or look at them, before you start again.";
  }
  return text;
}

// The journal and the list go aside as they are; the work files stay, so
// that whatever the user did since and the run's new files are both kept.
Status SetAsideJournal(FileSystem& fs, const CommitPlan& plan, const PlanReading& reading,
                       Recovery* recovery) {
  const std::string& dir = plan.directory;
  const std::string found = reading.changed.empty() ? "" : SetAsideText(fs, plan, reading);
  VORTANELLE_RETURN_IF_ERROR(SetAsideFile(fs, dir, kJournalName, kStaleJournalName));
  VORTANELLE_RETURN_IF_ERROR(SetAsideFile(fs, dir, kPendingName, kStalePendingName));
  VORTANELLE_RETURN_IF_ERROR(fs.SyncDirectory(dir));
  recovery->setAside = true;
  if (!found.empty()) {
    // A report ends the sentence itself.
    return Status::Said(kJournal, dir + kJournalName, found.substr(0, found.size() - 1));
  }
  return Status::Error(
      kJournal, dir + kJournalName,
      "it does not match the files of the directory, which were moved, removed or "
      "replaced since it was written; it is now " +
          std::string(kStaleJournalName) +
          ", and nothing else was touched. Look at the files before you start VORTANELLE on "
          "this directory again");
}

// What a start that finished or took back a plan tells first.
std::string FinishedText(const CommitPlan& plan) {
  const std::string folder = FolderOf(plan).substr(plan.directory.size());
  if (IsUndoPlan(plan)) {
    return InterruptedRun(plan) +
           " was finished: the files it put back are in place, and the files they replaced "
           "are in " +
           folder + ".";
  }
  return InterruptedRun(plan) +
         " was finished: your database is the rebuilt one, and your old files are in " + folder +
         ".";
}

std::string TakenBackText(const CommitPlan& plan) {
  return InterruptedRun(plan) + " was taken back: your database is as it was before that " +
         (IsUndoPlan(plan) ? "undo." : "run.");
}

// After the moves of a recovery: each old file it moved is, in the backup
// folder, the file it found at its name as the journal notes it.
Status CheckMovedAsFound(FileSystem& fs, const CommitPlan& plan, const PlanReading& reading) {
  for (const auto& [name, identity] : reading.verified) {
    VORTANELLE_RETURN_IF_ERROR(CheckKeptFile(fs, plan, name, identity, nullptr));
  }
  return Status::Ok();
}

}  // namespace

static Status RecoverDirectoryConfined(FileSystem& fs, const std::string& directory,
                                       Recovery* recovery) {
  *recovery = Recovery();
  Status status;
  if (!Exists(fs, directory + kJournalName, &status)) {
    // A directory whose journal cannot even be looked for has none to
    // finish; without one, what a stopped run made beside the database goes.
    if (!status.ok()) return Status::Ok();
    VORTANELLE_RETURN_IF_ERROR(RemoveIfFile(fs, directory, kPendingDraftName));
    return RemoveWorkFiles(fs, directory);
  }
  std::string text;
  VORTANELLE_RETURN_IF_ERROR(ReadOwnFile(fs, directory, kJournalName, &text));
  CommitPlan plan;
  if (!ParseJournal(text, &plan)) {
    return UntrustedEntry(directory, kJournalName,
                          "it is not a journal that VORTANELLE wrote, or it is damaged");
  }
  plan.directory = directory;
  VORTANELLE_RETURN_IF_ERROR(DropSecondNames(fs, plan));
  PlanReading reading;
  VORTANELLE_RETURN_IF_ERROR(ReadPlan(fs, plan, &reading));
  if (reading.done < 0) return SetAsideJournal(fs, plan, reading, recovery);
  CommitOutcome outcome = CommitOutcome::kStuck;
  status = ApplyFrom(fs, plan, static_cast<size_t>(reading.done), &outcome, &recovery->message,
                     [&](FileSystem& held) { return CheckMovedAsFound(held, plan, reading); });
  switch (outcome) {
    case CommitOutcome::kTakenBack:
      recovery->takenBack = true;
      recovery->told = TakenBackText(plan);
      VORTANELLE_RETURN_IF_ERROR(RemoveWorkFiles(fs, directory));
      return status;
    case CommitOutcome::kDone:
    case CommitOutcome::kLeftOver:
      recovery->finished = true;
      recovery->told = FinishedText(plan);
      return status;
    case CommitOutcome::kStuck:
      return status;
  }
  return status;
}

// A directory that cannot be held is not looked into: its journal, if it
// has one, is neither finished nor passed by, and the start stops there
// with nothing changed.
Status RecoverDirectory(FileSystem& fs, const std::string& directory, Recovery* recovery) {
  *recovery = Recovery();
  return InConfinement(fs, directory, [&](FileSystem& confined) {
    return RecoverDirectoryConfined(confined, directory, recovery);
  });
}

}  // namespace vortanelle
