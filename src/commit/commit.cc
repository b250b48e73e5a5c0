#include "commit/commit.h"

#include <array>
#include <cerrno>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "base/ascii_case.h"
#include "base/outcome_texts.h"
#include "files/confined_file_system.h"

namespace vortanelle {
namespace {

using Kind = CommitStep::Kind;

constexpr char kJournalHeading[] = "VORTANELLE JOURNAL 4";
// An older VORTANELLE's journal, which did not note the old files: it is
// read, but a step that needs the old file's bytes is never proven by it.
constexpr char kUnnotedJournalHeading[] = "VORTANELLE JOURNAL 3";
constexpr char kPendingHeading[] = "VORTANELLE PENDING 2";

// What the directory says of one step of a plan.
enum class StepState {
  kDone,      // the step was made
  kToDo,      // the directory is as the step expects to find it
  kEither,    // nothing tells (a removal of what is gone)
  kMismatch,  // neither: the directory is not as the plan predicts
  kChanged,   // a database name holds other bytes than the plan's old file
};

bool Exists(FileSystem& fs, const std::string& path, Status* status) {
  EntryKind kind = EntryKind::kMissing;
  *status = fs.Kind(path, &kind);
  return kind != EntryKind::kMissing;
}

EntryKind KindOf(FileSystem& fs, const std::string& path, Status* status) {
  EntryKind kind = EntryKind::kMissing;
  Status s = fs.Kind(path, &kind);
  if (!s.ok() && status->ok()) *status = s;
  return kind;
}

// --- The fixed form of a plan ---------------------------------------------

// The name a file moved into the backup folder has there.
std::string KeptNameFor(const std::string& name) {
  if (name == kChangesDraftName) return kChangesName;
  if (name == kManifestDraftName) return kManifestName;
  return name;
}

bool IsMovable(const std::string& name) {
  return IsPlainName(name) &&
         (!UsualNameOf(name).empty() || name == kChangesDraftName || name == kManifestDraftName);
}

// `from` is the new file made for `to`.
bool IsReplacementFor(const std::string& from, const std::string& to) {
  const std::string usual = UsualNameOf(to);
  if (usual.empty() || !IsPlainName(from) || !IsPlainName(to)) return false;
  const std::string upper = UpperCased(from);
  return upper == UpperCased(NewFileNameFor(usual)) || upper == UpperCased(UndoCopyNameFor(usual));
}

// Steps in the order folder, moves, replacements, the one removal; each
// name once; nothing outside the directory and its backup folder.
bool HasFixedForm(const CommitPlan& plan) {
  std::string folder;
  std::set<std::string> sources;
  Kind last = Kind::kMakeFolder;
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    const CommitStep& step = plan.steps[i];
    if (step.kind < last) return false;
    last = step.kind;
    if (!sources.insert(UpperCased(step.from)).second) return false;
    std::string stamp;
    int n = 0;
    switch (step.kind) {
      case Kind::kMakeFolder:
        if (i != 0 || !ParseBackupFolderName(step.from, &stamp, &n)) return false;
        folder = step.from;
        break;
      case Kind::kMove:
        if (folder.empty() || !IsMovable(step.from) ||
            step.to != folder + "/" + KeptNameFor(step.from) ||
            (step.noted && UsualNameOf(step.from).empty())) {
          return false;
        }
        break;
      case Kind::kReplace:
        if (!IsReplacementFor(step.from, step.to)) return false;
        break;
      case Kind::kRemove:
        if (step.from != kPendingName || i + 1 != plan.steps.size()) return false;
        break;
    }
  }
  return !plan.steps.empty() && last == Kind::kRemove;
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

const CommitStep* MoveOf(const CommitPlan& plan, const std::string& name) {
  for (const CommitStep& step : plan.steps) {
    if (step.kind == Kind::kMove && step.from == name) return &step;
  }
  return nullptr;
}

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

StepState MoveState(FileSystem& fs, const std::string& dir, const CommitStep& step,
                    Status* status, PlanReading* reading) {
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

std::string FolderOf(const CommitPlan& plan) {
  for (const CommitStep& step : plan.steps) {
    if (step.kind == Kind::kMakeFolder) return plan.directory + step.from;
  }
  return {};
}

size_t LastMove(const CommitPlan& plan) {
  size_t last = 0;
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    if (plan.steps[i].kind == Kind::kMove) last = i;
  }
  return last;
}

// The steps from `first` on, then the durable end: the folder's and the
// directory's entries on the disk before the journal goes, and its
// removal on the disk too. Once the last move is made, `check` is the
// last word before the new files take their names.
Status ApplyFrom(FileSystem& fs, const CommitPlan& plan, size_t first, CommitOutcome* outcome,
                 std::string* where, const MovesCheck& check, bool syncs_at_once = false) {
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
    VORTANELLE_RETURN_IF_ERROR(Twice(
        [&] { return fs.SyncDirectories(folder, plan.directory, syncs_at_once); }));
  }
  // Not waited for: a journal that a crash brings back is found done.
  VORTANELLE_RETURN_IF_ERROR(Twice([&] { return fs.Remove(plan.directory + kJournalName); }));
  *outcome = CommitOutcome::kDone;
  return Status::Ok();
}

// --- Lists -----------------------------------------------------------------

Status RemoveIfFile(FileSystem& fs, const std::string& dir, const std::string& name) {
  EntryKind kind = EntryKind::kMissing;
  VORTANELLE_RETURN_IF_ERROR(fs.Kind(dir + name, &kind));
  if (kind == EntryKind::kMissing) return Status::Ok();
  if (kind != EntryKind::kFile && kind != EntryKind::kLink) {
    return UntrustedEntry(dir, name, "it is not a regular file");
  }
  return fs.Remove(dir + name);
}

Status ReadPendingList(FileSystem& fs, const std::string& dir, std::vector<std::string>* names) {
  std::string text;
  VORTANELLE_RETURN_IF_ERROR(ReadOwnFile(fs, dir, kPendingName, &text));
  if (!UnsealLines(text, kPendingHeading, names)) {
    return UntrustedEntry(dir, kPendingName, "it is not a list that VORTANELLE wrote");
  }
  for (const std::string& name : *names) {
    if (!IsPlainName(name) || !IsWorkFileName(name)) {
      return UntrustedEntry(dir, kPendingName,
                            "it names " + name + ", which is no work file of VORTANELLE");
    }
    EntryKind kind = EntryKind::kMissing;
    VORTANELLE_RETURN_IF_ERROR(fs.Kind(dir + name, &kind));
    if (kind == EntryKind::kDirectory || kind == EntryKind::kOther) {
      return UntrustedEntry(dir, name, "it is not a regular file");
    }
  }
  return Status::Ok();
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
  std::string text =
      reading.unnoted
          ? "The journal of the interrupted run of " + when + " does not note " +
                reading.changed + " as that run found it, so this start cannot tell whether it "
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

CommitPlan MakeSwapPlan(const std::string& directory, const SwapFiles& files) {
  CommitPlan plan;
  plan.directory = directory;
  plan.steps.push_back({Kind::kMakeFolder, files.folder, {}, {}});
  for (const SwapFiles::Kept& kept : files.kept) {
    CommitStep step{Kind::kMove, kept.name, files.folder + "/" + kept.name, kept.digest};
    step.noted = kept.noted;
    step.device = kept.identity.device;
    step.inode = kept.identity.inode;
    plan.steps.push_back(step);
  }
  for (const char* draft : {kChangesDraftName, kManifestDraftName}) {
    plan.steps.push_back({Kind::kMove, draft, files.folder + "/" + KeptNameFor(draft), {}});
  }
  for (const SwapFiles::Replacement& r : files.replacements) {
    plan.steps.push_back({Kind::kReplace, r.from, r.to, r.digest});
  }
  plan.steps.push_back({Kind::kRemove, kPendingName, {}, {}});
  return plan;
}

Status WritePendingList(FileSystem& fs, const std::string& directory,
                        const std::vector<std::string>& names, const WorkFileRights& rights) {
  std::unique_ptr<File> draft;
  VORTANELLE_RETURN_IF_ERROR(StartPendingList(fs, directory, names, rights, &draft));
  return FinishPendingList(fs, directory, std::move(draft));
}

// Whole or not at all: a crash while it is written leaves only a draft,
// which names nothing that exists yet.
static Status StartPendingListConfined(FileSystem& fs, const std::string& directory,
                        const std::vector<std::string>& names, const WorkFileRights& rights,
                        std::unique_ptr<File>* draft) {
  VORTANELLE_RETURN_IF_ERROR(RemoveIfFile(fs, directory, kPendingDraftName));
  VORTANELLE_RETURN_IF_ERROR(RemoveIfFile(fs, directory, kPendingName));
  Status status = CreatePrivateFile(fs, directory + kPendingDraftName, rights,
                                    SealLines(kPendingHeading, names), draft);
  if (status.ok()) {
    (*draft)->SyncInBackground();
    return status;
  }
  draft->reset();
  static_cast<void>(RemoveIfFile(fs, directory, kPendingDraftName));
  return status;
}

// The list in place is left to the caller's guard when the flush fails.
static Status FinishPendingListConfined(FileSystem& fs, const std::string& directory,
                                        std::unique_ptr<File> draft,
                                        const std::function<Status()>& then, bool at_once) {
  Status status = draft->Sync();
  Status closed = draft->Close();
  if (status.ok()) status = closed;
  if (status.ok()) status = fs.Rename(directory + kPendingDraftName, directory + kPendingName);
  if (status.ok() && !then) return fs.SyncDirectory(directory);
  if (status.ok()) return fs.SyncDirectoryWhile(directory, then, at_once);
  static_cast<void>(RemoveIfFile(fs, directory, kPendingDraftName));
  return status;
}

static Status RemoveWorkFilesConfined(FileSystem& fs, const std::string& directory) {
  Status status;
  if (!Exists(fs, directory + kPendingName, &status)) return status;
  std::vector<std::string> names;
  VORTANELLE_RETURN_IF_ERROR(ReadPendingList(fs, directory, &names));
  for (const std::string& name : names) {
    VORTANELLE_RETURN_IF_ERROR(RemoveIfFile(fs, directory, name));
  }
  VORTANELLE_RETURN_IF_ERROR(RemoveIfFile(fs, directory, kJournalDraftName));
  VORTANELLE_RETURN_IF_ERROR(fs.Remove(directory + kPendingName));
  return fs.SyncDirectory(directory);
}

std::string FormatJournal(const CommitPlan& plan) {
  std::vector<std::string> lines;
  for (const CommitStep& step : plan.steps) {
    switch (step.kind) {
      case Kind::kMakeFolder:
        lines.push_back("folder " + step.from);
        break;
      case Kind::kMove:
        lines.push_back("move " + step.from + " " + step.to +
                        (step.noted ? " " + std::to_string(step.digest.size) + " " +
                                          std::to_string(step.digest.checksum) + " " +
                                          std::to_string(step.device) + " " +
                                          std::to_string(step.inode)
                                    : ""));
        break;
      case Kind::kReplace:
        lines.push_back("replace " + step.from + " " + step.to + " " +
                        std::to_string(step.digest.size) + " " +
                        std::to_string(step.digest.checksum));
        break;
      case Kind::kRemove:
        lines.push_back("remove " + step.from);
        break;
    }
  }
  return SealLines(kJournalHeading, lines);
}

bool ParseJournal(const std::string& text, CommitPlan* plan) {
  std::vector<std::string> lines;
  const bool noted = UnsealLines(text, kJournalHeading, &lines);
  if (!noted && !UnsealLines(text, kUnnotedJournalHeading, &lines)) return false;
  plan->steps.clear();
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty()) return false;
    const std::string& verb = words[0];
    CommitStep step{Kind::kRemove, {}, {}, {}};
    if (verb == "folder" && words.size() == 2) {
      step = {Kind::kMakeFolder, words[1], {}, {}};
    } else if (verb == "move" && words.size() == 3) {
      step = {Kind::kMove, words[1], words[2], {}};
    } else if (verb == "move" && words.size() == 7 && noted &&
               ParseDecimal(words[3], &step.digest.size) &&
               ParseDecimal(words[4], &step.digest.checksum) &&
               ParseDecimal(words[5], &step.device) && ParseDecimal(words[6], &step.inode)) {
      step.kind = Kind::kMove;
      step.from = words[1];
      step.to = words[2];
      step.noted = true;
    } else if (verb == "replace" && words.size() == 5 &&
               ParseDecimal(words[3], &step.digest.size) &&
               ParseDecimal(words[4], &step.digest.checksum)) {
      step.kind = Kind::kReplace;
      step.from = words[1];
      step.to = words[2];
    } else if (verb == "remove" && words.size() == 2) {
      step = {Kind::kRemove, words[1], {}, {}};
    } else {
      return false;
    }
    plan->steps.push_back(step);
  }
  return HasFixedForm(*plan);
}

static Status StartJournalConfined(FileSystem& fs, const CommitPlan& plan,
                                   const WorkFileRights& rights, std::unique_ptr<File>* draft) {
  const std::string& dir = plan.directory;
  VORTANELLE_RETURN_IF_ERROR(RemoveIfFile(fs, dir, kJournalDraftName));
  Status status =
      CreatePrivateFile(fs, dir + kJournalDraftName, rights, FormatJournal(plan), draft);
  if (status.ok()) {
    (*draft)->SyncInBackground();
    return status;
  }
  draft->reset();
  static_cast<void>(RemoveIfFile(fs, dir, kJournalDraftName));
  return status;
}

static Status FinishJournalConfined(FileSystem& fs, const CommitPlan& plan,
                                    std::unique_ptr<File> draft) {
  const std::string& dir = plan.directory;
  Status status = draft->Sync();
  Status closed = draft->Close();
  if (status.ok()) status = closed;
  if (status.ok()) status = fs.Rename(dir + kJournalDraftName, dir + kJournalName);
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


static Status RecoverDirectoryConfined(FileSystem& fs, const std::string& directory, Recovery* recovery) {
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

// Every step below reaches the files only through the data directory as
// it was locked and the backup folder as it was made (or first found):
// another user who renames either, or puts a link at its name, cannot
// send a file anywhere else.

Status StartPendingList(FileSystem& fs, const std::string& directory,
                        const std::vector<std::string>& names, const WorkFileRights& rights,
                        std::unique_ptr<File>* draft) {
  return InConfinement(fs, directory, [&](FileSystem& held) {
    return StartPendingListConfined(held, directory, names, rights, draft);
  });
}

Status FinishPendingList(FileSystem& fs, const std::string& directory, std::unique_ptr<File> draft,
                         const std::function<Status()>& then, bool at_once) {
  return InConfinement(fs, directory, [&](FileSystem& held) {
    return FinishPendingListConfined(held, directory, std::move(draft), then, at_once);
  });
}

Status RemoveWorkFiles(FileSystem& fs, const std::string& directory) {
  return InConfinement(fs, directory, [&](FileSystem& held) {
    return RemoveWorkFilesConfined(held, directory);
  });
}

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
